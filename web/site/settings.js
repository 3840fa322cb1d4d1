// The page's sound settings: the choices the form holds, given to show.wasm, which answers with
// the menus `setup` would show for them and the bytes of "MIDAS.CFG" it would write.
'use strict';

const ShowSettings = (() => {
  let instance = null;  // show.wasm instantiated for its setup rules only: the show never runs
  let audio = false;    // what the page's audio answers when the rules run their detection

  // Instantiates createShow's module from the compiled wasm and the data package; resolves with
  // it once the rules can be asked.
  function start(createShow, wasmModule, data) {
    return createShow({
      arguments: [],
      noInitialRun: true,
      page: {audioAvailable: () => audio},
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(wasmModule, imports).then((i) => receive(i));
        return {};
      },
      getPreloadedPackage: () => data.slice(0),
      locateFile: (path) => path,
      print: () => {},
      printErr: (text) => console.warn(text),
    }).then((module) => {
      instance = module;
      return module;
    });
  }

  const ready = () => instance !== null;

  // {card: {index, name}, menus}: the card menu, then the menus that the card (an index into the
  // card menu; undefined for the preselected one) asks for. A menu is {key, title, items, initial,
  // box}; box, when there is one, is the entry box behind the last item: {prompt, digits, hex,
  // lowest, highest}.
  function menus(audioAvailable, card) {
    audio = Boolean(audioAvailable);
    const answer = JSON.parse(instance.ccall('SetupMenusJson', 'string', ['number'],
                                             [card === undefined ? -1 : card]));
    if (!answer) throw new Error('the sound settings could not be read');
    const index = answer.card;
    return {card: {index, name: answer.menus[0].items[index]}, menus: answer.menus};
  }

  // The 14 bytes for choices: {card, <key>: {index, text}} with the text typed behind an entry
  // box. Throws an Error naming the menu whose typed entry is refused.
  function bytesFor(audioAvailable, choices) {
    const later = menus(audioAvailable, choices.card).menus.slice(1);
    const answers = later.map((menu) => {
      const choice = choices[menu.key] || {};
      const index = choice.index === undefined ? -1 : choice.index;
      // A line break would end the answer early: it is sent as a character the box refuses.
      return choice.text ? `${index} ${choice.text.replace(/\n/g, '?')}` : String(index);
    }).join('\n');
    audio = Boolean(audioAvailable);
    const reply = instance.ccall('SetupBytesFor', 'string', ['number', 'string'],
                                 [choices.card === undefined ? -1 : choices.card, answers]);
    if (reply.startsWith('!')) throw new Error(reply.slice(1) || 'the sound settings');
    return Uint8Array.from(reply.match(/../g), (pair) => parseInt(pair, 16));
  }

  return {start, ready, menus, bytesFor};
})();

if (typeof module === 'object') module.exports = ShowSettings;
