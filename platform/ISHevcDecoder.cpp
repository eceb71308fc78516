/*
 * Gives libheif an HEVC decoder that runs libde265 on worker threads. libheif calls it through the
 * table kPlugin: a Decoder is made, length-prefixed NAL units are pushed into it, decodeImage()
 * drains it and copies the picture into a heif_image, and the Decoder is freed. The number of
 * workers travels outside those calls, in a thread-local that a Threads object sets for its
 * lifetime, so it counts only for decoders made on that same thread while the object lives.
 * Registration happens once per process, however often install() is called.
 */
#include "platform/ISHevcDecoder.h"
#include "platform/ISPlatformLog.h"

#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

// Above libheif's own libde265 decoder (100), so that every context picks this one.
constexpr int kPriority = 120;
// heif_error carries a bare pointer to its message, so the text needs static storage to outlive
// the call that returns it.
constexpr char kSuccess[] = "Success";

// One value per thread, so concurrent reads do not change each other's count. A newly started
// thread begins at 1, whatever the thread that started it had set.
thread_local int t_workerThreads = 1;
std::atomic<quint64> g_pictures{0};

struct Decoder
{
    de265_decoder_context *context = nullptr;
};

heif_error ok()
{
    return {heif_error_Ok, heif_suberror_Unspecified, kSuccess};
}

heif_error failure(heif_error_code code, heif_suberror_code subcode, const char *message)
{
    return {code, subcode, message};
}

const char *pluginName()
{
    return "libde265 HEVC decoder on worker threads";
}

void initPlugin()
{
    de265_init();
}

void deinitPlugin()
{
    de265_free();
}

int supportsFormat(heif_compression_format format)
{
    // libheif takes the plugin that answers with the highest number, and 0 means the format is not
    // handled.
    return format == heif_compression_HEVC ? kPriority : 0;
}

heif_error newDecoder(void **decoder)
{
    auto *made = new Decoder;
    made->context = de265_new_decoder();
    if (!made->context) {
        // The caller's pointer is written only on success, so each failure path here has to free
        // what was made so far.
        delete made;
        return failure(heif_error_Memory_allocation_error, heif_suberror_Unspecified,
                       "No HEVC decoder");
    }
    // The calling thread only waits while the workers decode.
    if (de265_start_worker_threads(made->context, std::max(1, t_workerThreads)) != DE265_OK) {
        de265_free_decoder(made->context);
        delete made;
        return failure(heif_error_Memory_allocation_error, heif_suberror_Unspecified,
                       "No HEVC decoding threads");
    }
    *decoder = made;
    return ok();
}

void freeDecoder(void *decoder)
{
    auto *owned = static_cast<Decoder *>(decoder);
    de265_free_decoder(owned->context);
    delete owned;
}

// libheif hands over NAL units, each after its length in four bytes, big-endian.
heif_error pushData(void *decoder, const void *data, size_t size)
{
    auto *owned = static_cast<Decoder *>(decoder);
    const auto *bytes = static_cast<const uint8_t *>(data);
    size_t at = 0;
    while (at < size) {
        if (size - at < 4)
            return failure(heif_error_Decoder_plugin_error, heif_suberror_End_of_data,
                           "Truncated NAL unit length");
        // The bytes 00 00 01 02 give 258. Each byte is widened to size_t before its shift, so a
        // high first byte cannot run into the sign bit of an int.
        const size_t length = (size_t(bytes[at]) << 24) | (size_t(bytes[at + 1]) << 16) |
                              (size_t(bytes[at + 2]) << 8) | size_t(bytes[at + 3]);
        at += 4;
        // Compared by subtraction, as `at` never exceeds `size` here, whereas a sum of position
        // and length could wrap on a narrow size_t. The second limit keeps the cast to int below
        // from overflowing.
        if (length > size - at || length > size_t(std::numeric_limits<int>::max()))
            return failure(heif_error_Decoder_plugin_error, heif_suberror_End_of_data,
                           "NAL unit beyond the data");
        if (de265_push_NAL(owned->context, bytes + at, int(length), 0, nullptr) != DE265_OK)
            return failure(heif_error_Decoder_plugin_error, heif_suberror_Unspecified,
                           "HEVC data not accepted");
        at += length;
    }
    return ok();
}

// The planes of libde265's picture in a heif_image of libheif's, with the colour description
// the stream carries (the file's own, when it has one, takes its place in libheif).
heif_error copyPicture(const de265_image *picture, heif_image **out)
{
    // Both libraries number monochrome, 4:2:0, 4:2:2 and 4:4:4 from 0 to 3, which is what lets the
    // value be cast to heif_chroma below.
    const de265_chroma chroma = de265_get_chroma_format(picture);
    const bool mono = chroma == de265_chroma_mono;
    heif_error result = heif_image_create(
        de265_get_image_width(picture, 0), de265_get_image_height(picture, 0),
        mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr, heif_chroma(chroma), out);
    if (result.code != heif_error_Ok)
        return result;
    constexpr heif_channel kChannels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    const int bits = de265_get_bits_per_pixel(picture, 0);
    for (int c = 0; c < (mono ? 1 : 3); ++c) {
        const int width = de265_get_image_width(picture, c);
        const int height = de265_get_image_height(picture, c);
        int sourceStride = 0;
        const uint8_t *source = de265_get_image_plane(picture, c, &sourceStride);
        // All planes are added with the depth of the first, so a picture with, say, 8-bit luma and
        // 10-bit chroma is refused. A failure from here on releases the half-filled image and
        // nulls the pointer, so the caller never gets a partial one.
        if (de265_get_bits_per_pixel(picture, c) != bits || !source || width < 1 || height < 1) {
            heif_image_release(*out);
            *out = nullptr;
            return failure(heif_error_Decoder_plugin_error, heif_suberror_Unspecified,
                           "Unusual HEVC picture planes");
        }
        result = heif_image_add_plane(*out, kChannels[c], width, height, bits);
        int stride = 0;
        uint8_t *target = result.code == heif_error_Ok
                              ? heif_image_get_plane(*out, kChannels[c], &stride)
                              : nullptr;
        if (!target) {
            heif_image_release(*out);
            *out = nullptr;
            return result.code != heif_error_Ok
                       ? result
                       : failure(heif_error_Memory_allocation_error, heif_suberror_Unspecified,
                                 "No memory for a picture plane");
        }
        // A sample above 8 bits takes two bytes: a 10-bit row 4000 wide is 4000 * 2 = 8000 bytes.
        // Rows are copied one at a time because the two strides may differ.
        const size_t rowBytes = size_t(width) * size_t((bits + 7) / 8);
        for (int y = 0; y < height; ++y)
            std::memcpy(target + size_t(y) * size_t(stride),
                        source + size_t(y) * size_t(sourceStride), rowBytes);
    }
    // When the profile cannot be allocated, the picture is still returned, just without its colour
    // description.
    if (heif_color_profile_nclx *nclx = heif_nclx_color_profile_alloc()) {
        // A code the profile does not know keeps its default, as libheif's own decoder does
        // outside strict decoding.
        heif_nclx_color_profile_set_color_primaries(
            nclx, uint16_t(de265_get_image_colour_primaries(picture)));
        heif_nclx_color_profile_set_transfer_characteristics(
            nclx, uint16_t(de265_get_image_transfer_characteristics(picture)));
        heif_nclx_color_profile_set_matrix_coefficients(
            nclx, uint16_t(de265_get_image_matrix_coefficients(picture)));
        nclx->full_range_flag = uint8_t(de265_get_image_full_range_flag(picture) != 0);
        result = heif_image_set_nclx_color_profile(*out, nclx);
        // Freed before the result is looked at, so that success and failure both let go of it.
        heif_nclx_color_profile_free(nclx);
        if (result.code != heif_error_Ok) {
            heif_image_release(*out);
            *out = nullptr;
            return result;
        }
    }
    return ok();
}

heif_error decodeImage(void *decoder, heif_image **out)
{
    auto *owned = static_cast<Decoder *>(decoder);
    *out = nullptr;
    // Marks the end of the input; without it libde265 could go on waiting for data and hold back
    // the last picture.
    if (de265_flush_data(owned->context) != DE265_OK)
        return failure(heif_error_Decoder_plugin_error, heif_suberror_Unspecified,
                       "HEVC data not accepted");
    int more = 0;
    de265_error error = DE265_OK;
    do {
        more = 0;
        error = de265_decode(owned->context, &more);
        // An error ends the loop but does not discard a picture copied in an earlier pass; its
        // text is reported only when there is no picture at all.
        if (error != DE265_OK)
            break;
        // An image item holds one picture; should a stream hold more, the last one counts.
        if (const de265_image *picture = de265_get_next_picture(owned->context)) {
            if (*out)
                heif_image_release(*out);
            const heif_error copied = copyPicture(picture, out);
            // The source picture belongs to libde265 and is needed until its planes are copied.
            // Releasing it before the check covers a failed copy as well.
            de265_release_next_picture(owned->context);
            if (copied.code != heif_error_Ok)
                return copied;
        }
    } while (more);
    if (!*out)
        return failure(heif_error_Decoder_plugin_error, heif_suberror_Unspecified,
                       error != DE265_OK ? de265_get_error_text(error)
                                         : "No picture in the HEVC data");
    g_pictures.fetch_add(1);
    return ok();
}

// The stream's warnings never fail a photo: nothing here asks libheif for strict decoding.
void setStrictDecoding(void *, int) {}

// Filled by position, so the order must match heif_decoder_plugin; the leading 3 is the plugin
// interface version. libheif keeps the pointer it is given, so the table has to live as long as
// the process.
const heif_decoder_plugin kPlugin = {
    3,           pluginName, initPlugin,  deinitPlugin,      supportsFormat,        newDecoder,
    freeDecoder, pushData,   decodeImage, setStrictDecoding, "hollowfern-libde265",
};

} // namespace

void ISHevcDecoder::install()
{
    static std::once_flag once;
    // Threads that arrive during the registration wait for it to finish. A refused registration is
    // logged and not tried again, since the lambda returns normally either way.
    std::call_once(once, [] {
        const heif_error result = heif_register_decoder_plugin(&kPlugin);
        if (result.code != heif_error_Ok)
            qCWarning(lcPlatform, "ISHevcDecoder: HEVC photos decode on one thread: %s",
                      result.message);
    });
}

namespace {
// At start-up, before any thread decodes: libheif's list of decoders has no lock of its own.
const bool g_installedAtStart = (ISHevcDecoder::install(), true);
} // namespace

ISHevcDecoder::Threads::Threads(int count) : m_previous(t_workerThreads)
{
    // A count of 0 or less becomes 1, so at least one worker is asked for.
    t_workerThreads = std::max(1, count);
}

ISHevcDecoder::Threads::~Threads()
{
    // Puts back the value found at construction, so scopes nest: 8 inside 4 returns to 4. This
    // relies on the object being destroyed on the thread that made it, in reverse order of
    // construction.
    t_workerThreads = m_previous;
}

quint64 ISHevcDecoder::picturesDecoded()
{
    return g_pictures.load();
}
