// What a run leaves in memory it gives back: after a key pair run and a signing run with the key
// in KEYS, no block that the memory manager releases (or moves away from) still holds the raw
// private key, under either manager, and with memory wiping on none holds its text either. The
// pool, which goes back to the C library whole, is read after the run too.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/context.h"
#include "host/memory.h"
#include "host/pool.h"
#include "host_test_support.h"
#include "kit/codec.h"
#include "runtime/library.h"

namespace {

using host_test::RESET;

const std::string kKeyPairRun =
    "Scenario 'ecdh': Alice creates her key pair\n"
    "Given I am 'Alice'\n"
    "When I create the keypair\n"
    "Then print my data\n";

const std::string kSigningRun =
    "rule set trust keys\n"
    "Scenario 'ecdh': Alice signs\n"
    "Given I am 'Alice'\n"
    "Given I have my 'keypair'\n"
    "Given I have a 'string' named 'message'\n"
    "When I create the signature of 'message'\n"
    "Then print the 'signature'\n";

const char kMessage[] = R"({"message":"pay Bob 10"})";

std::string seeded(const std::string &settings) {
    std::string conf = RESET + "debug=0,rngseed=hex:";
    for (int i = 0; i < 64; i++) conf += "5a";
    return conf + "," + settings;
}

// The output of the seeded key pair run.
std::string key_pair() {
    std::string out(8192, '\0'), err(1 << 16, '\0');
    const std::string conf = seeded("memmanager=sys,memwipe=0");
    korscript_exec_tobuf(kKeyPairRun.c_str(), conf.c_str(), nullptr, nullptr, out.data(),
                         out.size(), err.data(), err.size());
    return out.c_str();
}

// The private key of the seeded key pair run: its base64 text.
std::string private_key_text() {
    const std::string out = key_pair();
    const std::string field = "\"private_key\":\"";
    const size_t at = out.find(field);
    if (at == std::string::npos) return {};
    const size_t start = at + field.size();
    return out.substr(start, out.find('"', start) - start);
}

// Byte strings whose presence in released memory gives a secret away: every 12-byte window of
// the key (a freed block's links overwrite its first bytes), in both byte orders (limbs keep the
// lowest byte first), and, when the text counts, every 16-character window of its base64 text.
std::vector<std::string> needles_of(const std::string &text, bool with_text) {
    std::vector<std::string> needles;
    std::string raw(64, '\0');
    const long n = kor::kit::base64_decode(raw.data(), text.data(), text.size());
    raw.resize(n > 0 ? static_cast<size_t>(n) : 0);
    std::string reversed(raw.rbegin(), raw.rend());
    for (const std::string *form : {&raw, &reversed})
        for (size_t i = 0; i + 12 <= form->size(); i++) needles.push_back(form->substr(i, 12));
    if (with_text)
        for (size_t i = 0; i + 16 <= text.size(); i++) needles.push_back(text.substr(i, 16));
    return needles;
}

// The release and reallocation of the manager beneath any wiping, watched.
struct watch {
    std::vector<std::string> needles;
    void (*release)(void *) = nullptr;
    void *(*reallocate)(void *, size_t) = nullptr;
    size_t (*block_size)(const void *) = nullptr;
    int found = 0;
} watched;

bool holds_secret(const char *bytes, size_t n) {
    for (const std::string &needle : watched.needles)
        if (std::search(bytes, bytes + n, needle.begin(), needle.end()) != bytes + n) return true;
    return false;
}

void watching_release(void *block) {
    if (block && holds_secret(static_cast<const char *>(block), watched.block_size(block)))
        watched.found++;
    watched.release(block);
}

// A block that moves leaves its old bytes behind in released memory.
void *watching_reallocate(void *block, size_t size) {
    std::string before;
    if (block) before.assign(static_cast<const char *>(block), watched.block_size(block));
    void *moved = watched.reallocate(block, size);
    if (block && moved != block && (moved || size == 0) &&
        holds_secret(before.data(), before.size()))
        watched.found++;
    return moved;
}

void start_watching(const std::vector<std::string> &needles, bool pool) {
    kor_memory *record = kor_memory_beneath(MEM);
    watched = watch{needles, record->release, record->reallocate,
                    pool ? kor_memory_pool_block_size : kor_memory_libc_block_size, 0};
    record->release = watching_release;
    record->reallocate = watching_reallocate;
}

// Runs the program (Korscript, or Lua when it starts with "--") under the settings with KEYS and
// DATA, and counts the released blocks that held a needle; with the pool, the whole region is
// read once the run has ended too and counts 100 when it holds one.
int released_secrets(const std::string &program, const std::string &settings,
                     const std::string &keys, const std::vector<std::string> &needles) {
    const bool pool = settings.find("memmanager=lw") != std::string::npos;
    kor_context *ctx =
        kor_init(seeded(settings).c_str(), keys.empty() ? nullptr : keys.c_str(), kMessage);
    if (!ctx) return -1;
    start_watching(needles, pool);
    const char *region = static_cast<const char *>(kor_pool_region());
    const int status = program.rfind("--", 0) == 0 ? kor_exec_script(ctx, program.c_str())
                                                   : kor_exec_korscript(ctx, program.c_str());
    kor_teardown(ctx);
    if (status != 0) return -1;
    if (pool && holds_secret(region, KOR_POOL_SIZE)) watched.found += 100;
    return watched.found;
}

// In a child process, where the pool's region may be kept after the run to be read. Returns
// the count, at most 200, or 255 for a run that failed.
int released_secrets_in_child(const std::string &program, const std::string &settings,
                              const std::string &keys, const std::vector<std::string> &needles) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        lw_memory_keep_region();
        const int found = released_secrets(program, settings, keys, needles);
        _exit(found < 0 ? 255 : std::min(found, 200));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
}

TEST(SecretResidue, NoReleasedBlockHoldsThePrivateKey) {
    const std::string text = private_key_text();
    ASSERT_EQ(44u, text.size());
    const std::string keys = key_pair();
    const struct {
        const char *settings;
        bool text_too;
    } cases[] = {
        {"memmanager=sys,memwipe=0", false},
        {"memmanager=lw,memwipe=0", false},
        {"memmanager=sys,memwipe=1", true},
        {"memmanager=lw,memwipe=1", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings);
        const std::vector<std::string> needles = needles_of(text, c.text_too);
        EXPECT_EQ(0, released_secrets_in_child(kKeyPairRun, c.settings, "", needles));
        EXPECT_EQ(0, released_secrets_in_child(kSigningRun, c.settings, keys, needles));
    }
}

// The watch itself: a key that a run keeps in an unwiped string is seen when it is released.
TEST(SecretResidue, TheWatchSeesAKeyLeftInAString) {
    const std::string text = private_key_text();
    ASSERT_EQ(44u, text.size());
    const std::string leak = "Given I have a 'string' named 'k'\nThen print the 'k'\n";
    const std::vector<std::string> needles = needles_of(text, true);
    const std::string keys = "{\"k\":\"" + text + "\"}";
    EXPECT_GT(released_secrets_in_child(leak, "memmanager=sys,memwipe=0", keys, needles), 0);
}

}  // namespace

namespace {

// A string the run drops without memory wiping is released into the pool as it is; the region
// still goes back to the C library cleared.
TEST(SecretResidue, ThePoolGoesBackCleared) {
    const std::string marker = "a pool residue marker 0123456789";
    const std::string script = "-- a string dropped\nlocal s = string.rep('a ', 2) .. '" +
                               marker.substr(4) + "'\ns = nil\ncollectgarbage()\nexitcode(0)";
    const std::vector<std::string> needles = {marker.substr(4)};
    const int found = released_secrets_in_child(script, "memmanager=lw,memwipe=0", "", needles);
    EXPECT_GT(found, 0);    // released as they were
    EXPECT_LT(found, 100);  // and gone from the region
}

}  // namespace
