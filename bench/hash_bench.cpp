// SHA-256 of 1 MB through the running digest the HASH class uses, against OpenSSL called
// directly: the difference is what the adapter costs.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "kit/openssl.h"

namespace kor::kit {
namespace {

constexpr size_t kMegabyte = 1 << 20;

const std::vector<uint8_t> &megabyte() {
    static const std::vector<uint8_t> data(kMegabyte, 0x61);
    return data;
}

// As h:feed(data) then h:yeld() on one object.
void BM_sha256_1MB_adapter(benchmark::State &state) {
    digest_state h;
    openssl_digest_start(h, digest_kind::sha256);
    uint8_t out[digest_max_bytes];
    for (auto _ : state) {
        openssl_digest_feed(h, megabyte());
        openssl_digest_finish(h, out);
        benchmark::DoNotOptimize(out);
    }
    openssl_digest_release(h);
    state.SetBytesProcessed(int64_t(state.iterations()) * kMegabyte);
}
BENCHMARK(BM_sha256_1MB_adapter);

void BM_sha256_1MB_openssl(benchmark::State &state) {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    uint8_t out[EVP_MAX_MD_SIZE];
    for (auto _ : state) {
        EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
        EVP_DigestUpdate(ctx, megabyte().data(), kMegabyte);
        EVP_DigestFinal_ex(ctx, out, nullptr);
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_CTX_free(ctx);
    state.SetBytesProcessed(int64_t(state.iterations()) * kMegabyte);
}
BENCHMARK(BM_sha256_1MB_openssl);

// A short message shows the per-call cost that the 1 MB figure hides.
void BM_sha256_64B_adapter(benchmark::State &state) {
    digest_state h;
    openssl_digest_start(h, digest_kind::sha256);
    uint8_t out[digest_max_bytes];
    for (auto _ : state) {
        openssl_digest_feed(h, {megabyte().data(), 64});
        openssl_digest_finish(h, out);
        benchmark::DoNotOptimize(out);
    }
    openssl_digest_release(h);
}
BENCHMARK(BM_sha256_64B_adapter);

void BM_sha256_64B_openssl(benchmark::State &state) {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    uint8_t out[EVP_MAX_MD_SIZE];
    for (auto _ : state) {
        EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
        EVP_DigestUpdate(ctx, megabyte().data(), 64);
        EVP_DigestFinal_ex(ctx, out, nullptr);
        benchmark::DoNotOptimize(out);
    }
    EVP_MD_CTX_free(ctx);
}
BENCHMARK(BM_sha256_64B_openssl);

}  // namespace
}  // namespace kor::kit
