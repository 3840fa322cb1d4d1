// Keeps the site for use without a network: every file is fetched from the network while there is
// one, and the last copy of it is kept and served when there is none.
'use strict';

const kCache = 'picture-show';
const kSiteFiles = [
  './', 'index.html', 'style.css', 'page.js', 'audio.js', 'settings.js', 'show.js', 'show.wasm',
  'show.data', 'files.json', 'poster.png', 'icon.svg', 'manifest.webmanifest',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kSiteFiles))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(kCache).then((cache) => cache.put(request, copy)).catch(() => {});
    }
    return response;
  }, () => caches.open(kCache).then((cache) => cache.match(request, {ignoreSearch: true}))
    .then((kept) => kept || Response.error())));
});
