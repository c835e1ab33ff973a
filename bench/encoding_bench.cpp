// Text encodings through the native functions. Hex, base64 and url64 run on
// 1 MB; base58 is quadratic in the length, so it runs on 1 KB and 16 KB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kit/base58.h"
#include "kit/codec.h"

namespace {

using namespace kor::kit;

// Measures encoding and decoding speed for hex, base64, url64 and base58 on reproducible
// pseudo-random bytes. Buffers are allocated before the timed loop, and the decoders first encode
// the same input once to get valid text. Throughput is counted in raw bytes in both directions,
// not in characters, so an encoder and its decoder can be compared directly. The linear codecs
// share this size of 1,048,576 bytes, while the base58 pair takes its length from the registration
// at the end.
constexpr size_t kLinearSize = 1 << 20;

// Reseeds on each call, so equal sizes give equal bytes. The size must be at least 1, because the
// first byte is modified unconditionally.
std::vector<uint8_t> random_input(size_t n) {
    std::mt19937 rng(7);
    std::vector<uint8_t> out(n);
    for (auto &b : out) b = static_cast<uint8_t>(rng());
    // Setting the lowest bit makes the byte odd, so 0x00 becomes 0x01. Base58 writes a leading
    // zero byte simply as the digit 1, which would shorten the conversion.
    out[0] |= 1;  // no leading zero bytes: base58 then does the full conversion
    return out;
}

void hex_encode_1mb(benchmark::State &state) {
    auto in = random_input(kLinearSize);
    std::vector<char> text(2 * in.size() + 1);
    for (auto _ : state) {
        buf2hex(text.data(), in.data(), in.size());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void hex_decode_1mb(benchmark::State &state) {
    auto in = random_input(kLinearSize);
    // Two digits per byte and one spare character: 2,097,153 in total. The decoder below is given
    // size() - 1, so it sees the digits alone.
    std::vector<char> text(2 * in.size() + 1);
    buf2hex(text.data(), in.data(), in.size());
    std::vector<uint8_t> out(in.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(hex2buf(out.data(), text.data(), text.size() - 1));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void base64_encode_1mb(benchmark::State &state) {
    auto in = random_input(kLinearSize);
    std::vector<char> text(B64encoded_len(in.size()));
    for (auto _ : state) benchmark::DoNotOptimize(base64_encode(text.data(), in.data(), in.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void base64_decode_1mb(benchmark::State &state) {
    auto in = random_input(kLinearSize);
    std::vector<char> text(B64encoded_len(in.size()));
    // Decoding uses the length the encoder returned, not the buffer size, which may be larger than
    // the text.
    size_t chars = base64_encode(text.data(), in.data(), in.size());
    std::vector<uint8_t> out(B64decoded_len(chars));
    for (auto _ : state) benchmark::DoNotOptimize(base64_decode(out.data(), text.data(), chars));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void url64_encode_1mb(benchmark::State &state) {
    auto in = random_input(kLinearSize);
    // The base64 size helper also fits url64, since both spend four characters on three bytes.
    std::vector<char> text(B64encoded_len(in.size()));
    for (auto _ : state) benchmark::DoNotOptimize(U64encode(text.data(), in.data(), in.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void url64_decode_1mb(benchmark::State &state) {
    auto in = random_input(kLinearSize);
    std::vector<char> text(B64encoded_len(in.size()));
    size_t chars = U64encode(text.data(), in.data(), in.size());
    std::vector<uint8_t> out(B64decoded_len(chars));
    for (auto _ : state) benchmark::DoNotOptimize(U64decode(out.data(), text.data(), chars));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void base58_encode_vartime(benchmark::State &state) {
    auto in = random_input(size_t(state.range(0)));
    // Base58 needs about 1.37 characters per byte, so 1,024 bytes give at most 1,399 characters
    // and twice the input is ample.
    std::vector<char> text(2 * in.size());
    size_t len = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kor::kit::base58_encode_vartime(in.data(), in.size(), text.data(), text.size(), &len));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void base58_decode_vartime(benchmark::State &state) {
    auto in = random_input(size_t(state.range(0)));
    std::vector<char> text(2 * in.size());
    size_t len = 0;
    // Must run before out is created, because it sets len. One output byte per character is always
    // enough, as a base58 digit carries less than eight bits.
    kor::kit::base58_encode_vartime(in.data(), in.size(), text.data(), text.size(), &len);
    std::vector<uint8_t> out(len);
    size_t bytes = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kor::kit::base58_decode_vartime(text.data(), len, out.data(), out.size(), &bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

}  // namespace

BENCHMARK(hex_encode_1mb);
BENCHMARK(hex_decode_1mb);
BENCHMARK(base64_encode_1mb);
BENCHMARK(base64_decode_1mb);
BENCHMARK(url64_encode_1mb);
BENCHMARK(url64_decode_1mb);
// The lengths are 1,024 and 16,384. With quadratic cost, sixteen times the length should take
// roughly 256 times as long.
BENCHMARK(base58_encode_vartime)->Arg(1 << 10)->Arg(16 << 10)->Unit(benchmark::kMicrosecond);
BENCHMARK(base58_decode_vartime)->Arg(1 << 10)->Arg(16 << 10)->Unit(benchmark::kMicrosecond);
