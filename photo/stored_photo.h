#pragma once

#include <QByteArray>
#include <QImage>

// The picture held in a note's photo column, as the toolkit's own reader
// gives it; null when the bytes are no picture it can read.
//
// Showing a day waits on this decode. The PNGs this program stores (8-bit
// RGB or RGBA, no colour chunks) are decoded by libspng, row by row into the
// toolkit's own pixel format; anything else goes to the toolkit's own reader.
QImage decode_stored_photo(const QByteArray& stored);
