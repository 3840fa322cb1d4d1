/* A stand-in for ffmpeg in the Windows tests, built for Linux and for Windows: it reads its
 * standard input to the end, writes its last argument (without "file:") as the output file, and
 * appends one line to ffmpeg.log in the current folder: the output's name after its run-specific
 * part, and the byte count and FNV-1a hash of what it read. Two builds fed the same frames log the
 * same lines. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(0, _O_BINARY);
#endif
  if (argc < 2) return 2;
  uint64_t hash = 1469598103934665603ull, bytes = 0;
  unsigned char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    for (size_t i = 0; i < got; ++i) hash = (hash ^ buffer[i]) * 1099511628211ull;
    bytes += got;
  }
  const char* output = argv[argc - 1];
  if (strncmp(output, "file:", 5) == 0) output += 5;
  FILE* file = fopen(output, "wb");
  if (file == NULL) return 1;
  fprintf(file, "%llu\n", (unsigned long long)bytes);
  fclose(file);
  const char* role = strstr(output, ".video");
  FILE* log = fopen("ffmpeg.log", "ab");
  if (log == NULL) return 1;
  fprintf(log, "%s %llu %016llx\n", role ? role : "?", (unsigned long long)bytes,
          (unsigned long long)hash);
  fclose(log);
  return 0;
}
