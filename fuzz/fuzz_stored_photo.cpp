// Feeds arbitrary bytes to the reading of a stored photo, as a diary from
// anywhere may hold them. Besides crashes it checks what must always hold:
// the picture is the one the toolkit's own reader makes of the same bytes.
#include "photo/stored_photo.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bigger inputs only make the fuzzer slower; the reader's limits are
    // about the sizes a header claims, not the bytes it gets.
    if (size > (1 << 20))
        return 0;
    const QByteArray stored(reinterpret_cast<const char*>(data), qsizetype(size));
    const QImage decoded = decode_stored_photo(stored);
    QImage expected;
    expected.loadFromData(stored);
    if (decoded.format() != expected.format() || decoded.size() != expected.size() || decoded != expected)
        std::abort();
    return 0;
}
