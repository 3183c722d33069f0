/*
 * Turns QVariant cells into bytes and back. append writes a one-byte tag and then the value's raw
 * in-memory bytes: a qint32 length and UTF-16 units for text, or the plain bytes of an int, qint64
 * or double. Any other type, or a null number, goes as a qint32 length and a QDataStream blob.
 * read takes the tag, branches on it and moves the caller's cursor forward. It returns false on a
 * short buffer, a negative length, an unknown tag or a bad stream.
 */
#include "jet/JetCells.h"

#include <QDataStream>
#include <QIODevice>
#include <QString>

#include <cstring>

namespace Marrowick::Jet::Cells {

namespace {

// The tag before each cell.
enum Tag : char { Invalid, NullText, Text, Integer, Long, Real, Streamed };

// append and read both set this version, so a streamed cell is read with the same rules it was
// written with.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_0;

template <typename T>
void appendRaw(QByteArray& rows, const T& value) {
    rows.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
bool readRaw(const char*& at, const char* end, T& value) {
    // A cursor already at end gives a difference of 0 and fails here instead of copying past the
    // buffer.
    if (end - at < qsizetype(sizeof value))
        return false;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return true;
}

// A number kept as Stored, read back as the Held the worker had.
template <typename Stored, typename Held>
bool readNumber(const char*& at, const char* end, QVariant& value) {
    Stored number = 0;
    if (!readRaw(at, end, number))
        return false;
    // With Integer, for example, 4 bytes go into a qint32 and come back as an int QVariant, the
    // type append saw.
    value = QVariant(Held(number));
    return true;
}

} // namespace

void append(QByteArray& rows, const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        rows.append(Invalid);
        return;
    case QMetaType::QString: {
        const QString text = value.toString();
        // A null text gets its own tag, so read gives back a null QString rather than an empty
        // one.
        if (text.isNull()) {
            rows.append(NullText);
            return;
        }
        rows.append(Text);
        appendRaw(rows, qint32(text.size()));
        rows.append(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
        return;
    }
    case QMetaType::Int:
        // A null number goes to the streamed form below, because raw number bytes cannot mark
        // null.
        if (!value.isNull()) {
            rows.append(Integer);
            appendRaw(rows, qint32(value.toInt()));
            return;
        }
        break;
    case QMetaType::LongLong:
        if (!value.isNull()) {
            rows.append(Long);
            appendRaw(rows, qint64(value.toLongLong()));
            return;
        }
        break;
    case QMetaType::Double:
        if (!value.isNull()) {
            rows.append(Real);
            appendRaw(rows, value.toDouble());
            return;
        }
        break;
    default:
        break;
    }
    QByteArray streamed;
    QDataStream stream(&streamed, QIODevice::WriteOnly);
    stream.setVersion(StreamVersion);
    stream << value;
    rows.append(Streamed);
    appendRaw(rows, qint32(streamed.size()));
    rows.append(streamed);
}

bool read(const char*& at, const char* end, QVariant& value) {
    if (at >= end)
        return false;
    const char tag = *at++;
    switch (tag) {
    case Invalid:
        value = QVariant();
        return true;
    case NullText:
        value = QVariant(QString());
        return true;
    case Text: {
        qint32 length = 0;
        // The check counts whole code units, so 5 bytes left allow at most 2, and no
        // multiplication can overflow.
        if (!readRaw(at, end, length) || length < 0 || (end - at) / qsizetype(sizeof(char16_t)) < length)
            return false;
        QString text(length, Qt::Uninitialized);
        std::memcpy(text.data(), at, size_t(length) * sizeof(char16_t));
        at += qsizetype(length) * qsizetype(sizeof(char16_t));
        value = QVariant(std::move(text));
        return true;
    }
    case Integer:
        return readNumber<qint32, int>(at, end, value);
    case Long:
        return readNumber<qint64, qlonglong>(at, end, value);
    case Real:
        return readNumber<double, double>(at, end, value);
    case Streamed: {
        qint32 length = 0;
        if (!readRaw(at, end, length) || length < 0 || end - at < length)
            return false;
        QDataStream stream(QByteArray::fromRawData(at, length));
        stream.setVersion(StreamVersion);
        stream >> value;
        at += length;
        // at has already moved past the cell even when the stream failed.
        return stream.status() == QDataStream::Ok;
    }
    default:
        return false;
    }
}

} // namespace Marrowick::Jet::Cells
