// The one CRC-32 of the project. Natively libdeflate's, with the carry-less multiply over 512-bit
// registers where the processor has them; in the browser build the sliced tables.
#include "trace/testing.h"
#include "trace/trace.h"

#if !defined(__EMSCRIPTEN__)
#include <libdeflate.h>
#endif

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__)

// x^power mod P for the CRC-32 polynomial P, in the usual order (bit i holds x^i).
constexpr uint32_t PowerOfXModP(int power) {
  uint32_t remainder = 1;
  for (int i = 0; i < power; ++i) {
    remainder = (remainder & 0x80000000u) != 0 ? (remainder << 1) ^ 0x04C11DB7u : remainder << 1;
  }
  return remainder;
}

// The bit order of the data: x^i at bit 63 - i.
constexpr uint64_t Reflected(uint32_t polynomial) {
  uint64_t reflected = 0;
  for (int i = 0; i < 32; ++i) {
    if ((polynomial >> i & 1) != 0) reflected |= uint64_t{1} << (63 - i);
  }
  return reflected;
}

// Moving a 128-bit piece of the data `bits` further on: its first 64 bits times x^(bits + 64),
// its last 64 times x^bits, both mod P. The carry-less product of two reflected 64-bit values
// comes out one place short of a reflected 128-bit one, hence the powers one lower.
struct FoldConstants {
  uint64_t first;
  uint64_t last;
};
constexpr FoldConstants FoldBy(int bits) {
  return {Reflected(PowerOfXModP(bits + 63)), Reflected(PowerOfXModP(bits - 1))};
}

constexpr int kBlockBytes = 256;  // four 512-bit registers of data at a time

__attribute__((target("avx512f,vpclmulqdq"))) __m512i Fold512(__m512i value,
                                                              const FoldConstants& by,
                                                              __m512i next) {
  const __m512i constants =
      _mm512_set4_epi64(static_cast<int64_t>(by.last), static_cast<int64_t>(by.first),
                        static_cast<int64_t>(by.last), static_cast<int64_t>(by.first));
  const __m512i first = _mm512_clmulepi64_epi128(value, constants, 0x00);
  const __m512i last = _mm512_clmulepi64_epi128(value, constants, 0x11);
  return _mm512_ternarylogic_epi64(first, last, next, 0x96);  // three-way exclusive or
}

__attribute__((target("pclmul,sse4.1"))) __m128i Fold128(__m128i value, const FoldConstants& by,
                                                         __m128i next) {
  const __m128i constants =
      _mm_set_epi64x(static_cast<int64_t>(by.last), static_cast<int64_t>(by.first));
  const __m128i first = _mm_clmulepi64_si128(value, constants, 0x00);
  const __m128i last = _mm_clmulepi64_si128(value, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(first, last), next);
}

bool HasFoldingInstructions() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq") &&
         __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

// The CRC of whole 256-byte blocks (count a multiple of 256, at least one block): folded in four
// 512-bit registers, then into one 128-bit piece that leaves the same remainder as all of them.
__attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1"))) uint32_t FoldedCrc32(
    const uint8_t* bytes, size_t count) {
  __m512i x0 = _mm512_loadu_si512(bytes);
  __m512i x1 = _mm512_loadu_si512(bytes + 64);
  __m512i x2 = _mm512_loadu_si512(bytes + 128);
  __m512i x3 = _mm512_loadu_si512(bytes + 192);
  // Starting from all ones is the same as inverting the first 32 bits of the data.
  x0 = _mm512_xor_si512(x0, _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1));
  constexpr FoldConstants kByBlock = FoldBy(kBlockBytes * 8);
  for (size_t at = kBlockBytes; at < count; at += kBlockBytes) {
    x0 = Fold512(x0, kByBlock, _mm512_loadu_si512(bytes + at));
    x1 = Fold512(x1, kByBlock, _mm512_loadu_si512(bytes + at + 64));
    x2 = Fold512(x2, kByBlock, _mm512_loadu_si512(bytes + at + 128));
    x3 = Fold512(x3, kByBlock, _mm512_loadu_si512(bytes + at + 192));
  }
  __m512i x = Fold512(x0, FoldBy(3 * 512), x3);
  x = Fold512(x1, FoldBy(2 * 512), x);
  x = Fold512(x2, FoldBy(512), x);
  alignas(64) uint8_t lanes[64];
  _mm512_store_si512(lanes, x);
  auto lane = [&lanes](int i) {
    return _mm_load_si128(reinterpret_cast<__m128i*>(lanes + 16 * i));
  };
  __m128i piece = lane(3);
  piece = Fold128(lane(0), FoldBy(3 * 128), piece);
  piece = Fold128(lane(1), FoldBy(2 * 128), piece);
  piece = Fold128(lane(2), FoldBy(128), piece);
  alignas(16) uint8_t last[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(last), piece);
  // The plain remainder of the piece (a register starting from 0), inverted at the end as usual.
  return libdeflate_crc32(0xFFFFFFFFu, last, sizeof last);
}

#endif

}  // namespace

uint32_t Crc32(std::span<const uint8_t> bytes) {
#if defined(__EMSCRIPTEN__)
  return SlicedCrc32(bytes);
#else
  const uint8_t* data = bytes.data();
  const size_t count = bytes.size();
#if defined(__x86_64__)
  if (count >= kBlockBytes && HasFoldingInstructions()) {
    const size_t blockBytes = count - count % kBlockBytes;
    return libdeflate_crc32(FoldedCrc32(data, blockBytes), data + blockBytes, count - blockBytes);
  }
#endif
  return libdeflate_crc32(0, data, count);
#endif
}
