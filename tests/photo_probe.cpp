// Reads one photo file as the editor does and reports the outcome and the
// process's peak memory, so that a test can hold decoding to its bound.
#include "photo/photo_processing.h"
#include "support/peak_memory.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const long before = peak_kb();
    const PhotoReading photo = read_photo(QString::fromLocal8Bit(argv[1]));
    if (photo)
        std::printf("taken %dx%d\n", photo->image.width(), photo->image.height());
    else
        std::printf("refused\n");
    std::printf("peak %ld %ld\n", before, peak_kb());
    return 0;
}
