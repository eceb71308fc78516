#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>

// The sealed file format: libsodium's crypto_secretstream_xchacha20poly1305 behind a short plain
// header. A sealed file is
//   "HFSEALED"  the magic text (8 bytes)
//   version     one byte, kVersion
//   header      the stream's random header (24 bytes)
//   chunks      each the stream's output for kChunkLength plain bytes (the last shorter, maybe
//               empty), tagged final
// The first chunk carries as additional data the plain header's magic and version and the
// binding the caller gives (what the file belongs to), so a file read under another binding,
// another key, cut short, lengthened or changed in any byte does not open. One stream belongs to
// one thread at a time; move-only.
class ISSealedStream
{
public:
    static constexpr qsizetype kChunkLength = 64 * 1024;
    static constexpr quint8 kVersion = 1;
    static constexpr qsizetype kKeyLength = 32;
    // Magic, version and stream header.
    static qsizetype headerLength();
    // What sealing adds to each chunk.
    static qsizetype chunkOverhead();

    // A stream that seals under the 32-byte key; it appends the plain header to output. None for
    // a key of another length.
    static std::optional<ISSealedStream> create(QByteArrayView key, QByteArrayView binding,
                                                QByteArray &output);
    // Seals one chunk of at most kChunkLength bytes and appends it to output; `last` tags it
    // final, after which the stream cannot be used. Only the last chunk may be shorter.
    bool push(QByteArrayView chunk, bool last, QByteArray &output);

    // Seals the whole buffer.
    static std::optional<QByteArray> seal(QByteArrayView plain, QByteArrayView key,
                                          QByteArrayView binding);
    // The plain bytes of a sealed buffer; none when it does not open under the key and binding
    // (damaged, cut, lengthened, of an unknown version, or belonging to something else).
    static std::optional<QByteArray> open(QByteArrayView sealed, QByteArrayView key,
                                          QByteArrayView binding);

    ISSealedStream(ISSealedStream &&) noexcept;
    ISSealedStream &operator=(ISSealedStream &&) noexcept;
    ~ISSealedStream();

private:
    struct State;
    explicit ISSealedStream(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};
