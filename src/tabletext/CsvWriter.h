#pragma once

#include "common/Result.h"

#include <QByteArray>
#include <QStringView>

class QIODevice;

namespace Marrowick {

// Writes comma-separated text to any device, one row at a time, in the layout of the table viewer's
// export: no heading line; every cell's text followed by ","; CR LF after every row, the last one too;
// UTF-8.
//
// A cell holding a comma, a quotation mark, a CR or an LF is written in quotation marks with its
// quotation marks doubled, so a spreadsheet reads it back as one cell; every other cell is written
// exactly as it is.
class CsvWriter {
public:
    explicit CsvWriter(QIODevice* device);
    ~CsvWriter();
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    void addCell(QStringView text);
    // The same cells from what a reader holds, without a QString between: text already in UTF-8 (written
    // as addCell() writes its QString), a number as plainNumberText() gives it, a whole number in
    // decimal, bytes as upper-case hexadecimal (as cellText() gives them).
    void addUtf8Cell(const char* text, qsizetype size);
    void addNumberCell(double value);
    void addIntegerCell(qint64 value);
    void addHexCell(const char* bytes, qsizetype size);
    void endRow();
    // Writes what is buffered. Fails with the device's error text when the device refused bytes;
    // after a failure nothing more is written.
    Status flush();

    qint64 rowsWritten() const { return m_rows; }

    // The cell as it goes into the file, without the comma that follows it.
    static QString cellField(QStringView text);

private:
    bool m_failed = false;
    QString m_error;
    QIODevice* m_device;
    QByteArray m_buffer;
    qint64 m_rows = 0;
};

} // namespace Marrowick
