#pragma once

#include <QImage>
#include <QString>

class QByteArray;
class QIODevice;

// Camera raw photos through libraw (its thread-safe build): the preview the camera embedded in
// the file, or the picture developed from the sensor data, in 8-bit sRGB and upright (the
// orientation the file records is applied to either). Files whose sensor data or output is
// above ISImageDecoder::kMaximumPixels are refused before decoding, and libraw's own memory
// limits stay in force.
//
// Stateless; every function may be called from any thread at once (one libraw decoder each).
class ISRawImage
{
public:
    ISRawImage() = delete;

    // What a call found. `recognised` is false when libraw does not open the data as a camera
    // raw file (the image is then null and the data is left to other decoders). A raw file
    // that does not decode gives a null image and an error; preview() gives a null image
    // without an error when the file has no preview large enough, so the photo is developed.
    struct Result
    {
        QImage image;
        QString error;
        bool recognised = false;
    };

    // The embedded preview, fitted within maximumSide by maximumSide, when it fills that box as
    // far as the photo itself would (its longer side is at least the smaller of maximumSide and
    // the photo's longer side). Only the file's structure and the preview are read from the
    // device (open, seekable, read from its start), never the sensor data.
    static Result preview(QIODevice *device, int maximumSide);
    // The photo developed from its sensor data: at full size for a maximumSide of 0; else at
    // half size where that still fills the box as far as the photo would, fitted within it.
    static Result develop(const QByteArray &bytes, int maximumSide);
};
