/*
 * Seals bytes as a plain header followed by authenticated chunks, and opens a whole sealed buffer
 * again. A writer calls create once, which appends the header, then push for each chunk in order,
 * with the last one marked; seal does this for a buffer already in memory. The cipher state moves
 * on with every chunk, so chunks open only in the order they were sealed. Opening runs the same
 * steps with a State of its own and hands out plain bytes only after the final tag has been met at
 * the very end.
 */
#include "vault/ISSealedStream.h"

#include "vault/ISSodium.h"

#include <sodium.h>

#include <cstring>

namespace {

constexpr char kMagic[] = "HFSEALED";
constexpr qsizetype kMagicLength = sizeof(kMagic) - 1;
constexpr qsizetype kStreamHeaderLength = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr qsizetype kOverhead = crypto_secretstream_xchacha20poly1305_ABYTES;

static_assert(ISSealedStream::kKeyLength == crypto_secretstream_xchacha20poly1305_KEYBYTES);

// The first chunk's additional data: the plain header's magic and version, then the binding.
QByteArray firstData(quint8 version, QByteArrayView binding)
{
    // The magic and version have a fixed length, 8 + 1 bytes, so the binding can follow without a
    // separator and no two bindings give the same data.
    QByteArray data(kMagic, kMagicLength);
    data.append(char(version));
    data.append(binding);
    return data;
}

const unsigned char *bytes(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char *>(view.data());
}

} // namespace

// The cipher state holds key material, so the destructor wipes it on every way out, the early
// returns of open included. sodium_memzero is used because a plain memset before the end of an
// object's life may be optimised away.
struct ISSealedStream::State
{
    crypto_secretstream_xchacha20poly1305_state stream;
    QByteArray firstData;
    bool first = true;
    // Set by the final chunk and also by a failed push; either way push refuses everything after
    // it.
    bool done = false;

    ~State() { sodium_memzero(&stream, sizeof stream); }
};

ISSealedStream::ISSealedStream(std::unique_ptr<State> state) : m_state(std::move(state)) {}
// Defaulted here because State is complete only in this file, and unique_ptr needs the full type
// to delete it. A moved-from stream holds no state, which push answers with false.
ISSealedStream::ISSealedStream(ISSealedStream &&) noexcept = default;
ISSealedStream &ISSealedStream::operator=(ISSealedStream &&) noexcept = default;
ISSealedStream::~ISSealedStream() = default;

qsizetype ISSealedStream::headerLength()
{
    return kMagicLength + 1 + kStreamHeaderLength;
}

qsizetype ISSealedStream::chunkOverhead()
{
    return kOverhead;
}

std::optional<ISSealedStream> ISSealedStream::create(QByteArrayView key, QByteArrayView binding,
                                                     QByteArray &output)
{
    if (key.size() != kKeyLength || !ISSodium::initialize())
        return std::nullopt;
    auto state = std::make_unique<State>();
    unsigned char header[kStreamHeaderLength];
    if (crypto_secretstream_xchacha20poly1305_init_push(&state->stream, header, bytes(key)) != 0)
        return std::nullopt;
    // The binding is copied, since the caller's view need not live until the first push. The
    // header is appended only from here on, so a refused create leaves output as it was.
    state->firstData = firstData(kVersion, binding);
    output.append(kMagic, kMagicLength);
    output.append(char(kVersion));
    output.append(reinterpret_cast<const char *>(header), kStreamHeaderLength);
    return ISSealedStream(std::move(state));
}

bool ISSealedStream::push(QByteArrayView chunk, bool last, QByteArray &output)
{
    // The reader takes every chunk but the last as a full one.
    if (!m_state || m_state->done || chunk.size() > kChunkLength ||
        (!last && chunk.size() != kChunkLength))
        return false;
    const QByteArrayView data =
        m_state->first ? QByteArrayView(m_state->firstData) : QByteArrayView();
    // The chunk must not be a view into output: the resize may move the buffer, and the cipher
    // writes into it.
    const qsizetype start = output.size();
    output.resize(start + chunk.size() + kOverhead);
    unsigned long long written = 0;
    const int result = crypto_secretstream_xchacha20poly1305_push(
        &m_state->stream, reinterpret_cast<unsigned char *>(output.data() + start), &written,
        bytes(chunk), quint64(chunk.size()), bytes(data), quint64(data.size()),
        last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
    // A failure cuts output back to its earlier length, so it never ends in a partly written
    // chunk.
    output.resize(start + (result == 0 ? qsizetype(written) : 0));
    m_state->first = false;
    m_state->done = last || result != 0;
    return result == 0;
}

std::optional<QByteArray> ISSealedStream::seal(QByteArrayView plain, QByteArrayView key,
                                               QByteArrayView binding)
{
    QByteArray output;
    // Room for the header, the bytes and one overhead per chunk: 100000 bytes make two chunks. An
    // exact multiple of the chunk length reserves one overhead more than it uses.
    output.reserve(headerLength() + plain.size() + (plain.size() / kChunkLength + 1) * kOverhead);
    std::optional<ISSealedStream> stream = create(key, binding, output);
    if (!stream)
        return std::nullopt;
    qsizetype offset = 0;
    for (;;) {
        const qsizetype length = std::min(kChunkLength, plain.size() - offset);
        // 150000 bytes go out as 65536, 65536 and 18928, the third marked last. Exactly 65536
        // bytes make one full last chunk with no empty one after it, while an empty buffer still
        // makes one empty last chunk.
        const bool last = offset + length == plain.size();
        if (!stream->push(plain.sliced(offset, length), last, output))
            return std::nullopt;
        offset += length;
        if (last)
            return output;
    }
}

std::optional<QByteArray> ISSealedStream::open(QByteArrayView sealed, QByteArrayView key,
                                               QByteArrayView binding)
{
    // The length check comes before the magic, version and stream header are read at fixed offsets
    // below.
    if (key.size() != kKeyLength || !ISSodium::initialize() || sealed.size() < headerLength())
        return std::nullopt;
    if (!sealed.startsWith(QByteArrayView(kMagic, kMagicLength)) ||
        quint8(sealed[kMagicLength]) != kVersion)
        return std::nullopt;
    State state;
    if (crypto_secretstream_xchacha20poly1305_init_pull(
            &state.stream, bytes(sealed.sliced(kMagicLength + 1, kStreamHeaderLength)),
            bytes(key)) != 0)
        return std::nullopt;
    const QByteArray data = firstData(kVersion, binding);

    QByteArray plain;
    // The plain bytes are always fewer than the sealed ones, so the buffer never has to grow and
    // leave a copy of deciphered bytes behind in freed memory.
    plain.reserve(sealed.size());
    qsizetype offset = headerLength();
    bool first = true;
    for (;;) {
        // Every chunk but the last is full; a short one must be the last.
        const qsizetype length = std::min(kChunkLength + kOverhead, sealed.size() - offset);
        if (length < kOverhead)
            return std::nullopt;
        const qsizetype start = plain.size();
        plain.resize(start + length - kOverhead);
        unsigned long long written = 0;
        unsigned char tag = 0;
        const QByteArrayView ad = first ? QByteArrayView(data) : QByteArrayView();
        if (crypto_secretstream_xchacha20poly1305_pull(
                &state.stream, reinterpret_cast<unsigned char *>(plain.data() + start), &written,
                &tag, bytes(sealed.sliced(offset, length)), quint64(length), bytes(ad),
                quint64(ad.size())) != 0) {
            sodium_memzero(plain.data(), size_t(plain.size()));
            return std::nullopt;
        }
        first = false;
        offset += length;
        // A file cut exactly between two chunks still deciphers chunk by chunk; only the missing
        // final tag gives it away.
        const bool final = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
        // The final tag exactly at the end: neither cut short nor lengthened.
        if (final != (offset == sealed.size())) {
            sodium_memzero(plain.data(), size_t(plain.size()));
            return std::nullopt;
        }
        if (final)
            return plain;
    }
}
