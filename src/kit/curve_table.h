// The published parameters of the pairing curve BLS383, as hexadecimal text (most significant digit
// first), and the compile-time parser that turns them into 64-bit limbs. Every other constant of
// the kit is derived from these and checked by the kit's tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kor::kit::table {

// Base field prime p (383 bits).
inline constexpr char kP[] =
    "5565569564AB6EB5A06DADC41FEA9284A0AD462CF365A511AC31B801696124F47A8C3F298A64852BDA371D6485AAB0"
    "AB";
// Order r of G1, G2 and GT (257 bits).
inline constexpr char kR[] = "1002001800C00B809C04401C81698B381DE05F095A120D3973B2099EBFEBC0001";
// Curve parameter u (positive, 65 bits): p = (u − 1)²(u⁴ − u² + 1)/3 + u and r = u⁴ − u² + 1.
inline constexpr char kU[] = "10008000001001200";
// G1 is y² = x³ + b over Fp; G2 is the twist y² = x³ + b·(1 + i) over Fp2.
inline constexpr uint64_t kB = 15;
// G1 cofactor h = (u − 1)²/3.
inline constexpr char kH1[] = "555AAAC000AABBFFB550556155169EAB";
// G1 generator (affine).
inline constexpr char kG1X[] =
    "41FCBA55B979ECE4E3835F4052DDB050F31D9F76B081F42C2F87BAD84AF1E3445C55DBF083F4770478C47739087345"
    "73";
inline constexpr char kG1Y[] =
    "068F167274CFB300024AE9CDC31C46D99D0DADC66BB6449107530A94ADEB4D2DDE57D49EC87F98FD212D165E8003F2"
    "24";
// G2 generator (affine), x = xa + xb·i and y = ya + yb·i.
inline constexpr char kG2Xa[] =
    "0634D22407EC03E8C07990967CB1E746432501C852D5725BD47F1C90F562572EE81FDAB6795D1D3E143CB3B62D7F2D"
    "86";
inline constexpr char kG2Xb[] =
    "300D7800600164BAF37A7717288361DD24F498ED9D05CC89DFD98BA88E92D5D75B54AB28D57FE60DEFD9E41EC452DE"
    "15";
inline constexpr char kG2Ya[] =
    "33792CF93D225347C949D8573FE6347B6E990ED673C99B3E689783ACA913A2E75B49EDE4F20D61965C68F0BB9408CB"
    "41";
inline constexpr char kG2Yb[] =
    "20E5247DD2CD8C6B24EE7BA7D15A7AE001CE0D446B3EFA8F7AF0B2F449F7BC98B0143CB0DE6224863AD846437F4790"
    "93";
// Frobenius constant F = (1 + i)^((p − 1)/6) = Fa + Fb·i.
inline constexpr char kFa[] =
    "22ACD5BF027F68BC338B9FC2C11B52F10E4C6CD23FBA1A868256744AE550D8C8A3693480FE6773E01852D72D3311DA"
    "C1";
inline constexpr char kFb[] =
    "32B880D6622C05F96CE20E015ECF3F939260D95AB3AB8A8B29DB43B684104C2BD7230AA88BFD114BC1E446375298D5"
    "EA";

constexpr uint64_t hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint64_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint64_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint64_t>(c - 'A' + 10);
    throw "not a hexadecimal digit";  // only ever evaluated at compile time
}

// Little-endian 64-bit limbs of a hexadecimal text; fails to compile if the value does not fit.
template <size_t N, size_t L>
consteval std::array<uint64_t, N> hex_limbs(const char (&text)[L]) {
    std::array<uint64_t, N> limbs{};
    size_t digits = L - 1;
    if (digits > 16 * N) throw "value does not fit";
    for (size_t k = 0; k < digits; ++k) {
        uint64_t d = hex_digit(text[digits - 1 - k]);
        limbs[k / 16] |= d << (4 * (k % 16));
    }
    return limbs;
}

}  // namespace kor::kit::table
