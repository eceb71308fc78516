/*
 * Derives key bytes from a password and a salt with scrypt. derive() has the cost parameters
 * checked before it computes the memory limit or asks OpenSSL for anything, so out-of-range values
 * never reach either. A test setting behind a mutex can replace the default parameters and lower
 * the smallest N accepted.
 */
#include "vault/ISKeyDerivation.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <memory>
#include <mutex>

namespace {

constexpr quint64 kMinimumN = quint64(1) << 14;
constexpr quint64 kMaximumN = quint64(1) << 20;
constexpr quint32 kMaximumR = 16;
constexpr quint32 kMaximumP = 4;
// This limit binds the product, beyond the single ranges: N = 2^20 with r = 8 needs exactly 1 GiB
// and passes, with r = 16 it needs 2 GiB and is refused.
constexpr quint64 kMaximumMemory = quint64(1) << 30;

struct TestSetting
{
    bool set = false;
    ISKeyDerivation::Parameters parameters;
};
std::mutex g_testMutex;
TestSetting g_testSetting;

// Returns a copy taken under the lock, so the flag and the parameters belong together and the lock
// is not held while they are used.
TestSetting testSetting()
{
    const std::lock_guard lock(g_testMutex);
    return g_testSetting;
}

} // namespace

ISKeyDerivation::Parameters ISKeyDerivation::defaultParameters()
{
    const TestSetting setting = testSetting();
    return setting.set ? setting.parameters : standardParameters();
}

// For N = 2^17, r = 8 and p = 1 this gives 1024 * 131075 = 134220800 bytes, just over 128 MiB.
quint64 ISKeyDerivation::memoryNeeded(const Parameters &parameters)
{
    // scrypt's V and its two blocks per lane; the range check keeps this from overflowing.
    return 128 * quint64(parameters.r) * (parameters.n + parameters.p + 2);
}

bool ISKeyDerivation::isAcceptable(const Parameters &parameters)
{
    const TestSetting setting = testSetting();
    // qMin lets a test setting only lower the minimum; a test N above 2^14 leaves it at 2^14.
    const quint64 minimumN = setting.set ? qMin(kMinimumN, setting.parameters.n) : kMinimumN;
    // A power of two has a single bit, which n & (n - 1) clears: 16 & 15 is 0, but 24 & 23 is 16.
    // Zero would pass that test too, so it is excluded first.
    const bool powerOfTwo = parameters.n != 0 && (parameters.n & (parameters.n - 1)) == 0;
    return powerOfTwo && parameters.n >= minimumN && parameters.n <= kMaximumN &&
           parameters.r >= 1 && parameters.r <= kMaximumR && parameters.p >= 1 &&
           parameters.p <= kMaximumP &&
           128 * quint64(parameters.r) * parameters.n <= kMaximumMemory;
}

void ISKeyDerivation::setParametersForTesting(std::optional<Parameters> parameters)
{
    const std::lock_guard lock(g_testMutex);
    g_testSetting = parameters ? TestSetting{true, *parameters} : TestSetting{};
}

std::optional<ISSecretBytes> ISKeyDerivation::derive(QByteArrayView password, QByteArrayView salt,
                                                     const Parameters &parameters, int length)
{
    if (!isAcceptable(parameters) || salt.isEmpty() || length <= 0)
        return std::nullopt;
    const std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(
        EVP_KDF_fetch(nullptr, "SCRYPT", nullptr), &EVP_KDF_free);
    if (!kdf)
        return std::nullopt;
    const std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> context(
        EVP_KDF_CTX_new(kdf.get()), &EVP_KDF_CTX_free);
    if (!context)
        return std::nullopt;

    uint64_t n = parameters.n;
    uint32_t r = parameters.r;
    uint32_t p = parameters.p;
    // OpenSSL's own limit is lower than what the accepted parameters may need.
    uint64_t maximumMemory = memoryNeeded(parameters) + (quint64(1) << 20);
    // An empty password is still a password: OpenSSL wants a pointer all the same.
    static const char empty = '\0';
    // The entries hold pointers to n, r, p and maximumMemory, not their values, so these locals
    // must live until EVP_KDF_derive() returns.
    const OSSL_PARAM settings[] = {
        OSSL_PARAM_construct_octet_string(
            OSSL_KDF_PARAM_PASSWORD,
            const_cast<char *>(password.isEmpty() ? &empty : password.data()),
            size_t(password.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char *>(salt.data()),
                                          size_t(salt.size())),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_SCRYPT_N, &n),
        OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_R, &r),
        OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_P, &p),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_SCRYPT_MAXMEM, &maximumMemory),
        OSSL_PARAM_construct_end(),
    };
    ISSecretBytes key(length);
    if (EVP_KDF_derive(context.get(), key.data(), size_t(length), settings) != 1)
        return std::nullopt;
    return key;
}
