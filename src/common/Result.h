#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace Marrowick {

// Outcome of an operation that can fail: either success or an error text that names the file
// or record involved, and, where callers need to tell failures apart, a code (0 when there is none;
// the table cursor's data error numbers and the engine's result codes otherwise). The window that
// called decides how to show it.
class [[nodiscard]] Status {
public:
    static Status success() { return Status(); }
    static Status failure(QString error, int code = 0) { return Status(std::move(error), code); }
    // The failure of an operation named as the windows name it ("Adding the line for the tool \"X\""):
    // "<operation> failed: <reason>". A window that reports it adds no operation of its own.
    static Status operationFailure(const QString& operation, const QString& reason, int code = 0) {
        Status failed(QStringLiteral("%1 failed: %2").arg(operation, reason), code);
        failed.m_namesOperation = true;
        return failed;
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return m_error; }
    int code() const { return m_code; }
    // Whether the error text starts by naming the operation that failed.
    bool namesOperation() const { return m_namesOperation; }

private:
    Status() = default;
    Status(QString error, int code) : m_failed(true), m_error(std::move(error)), m_code(code) {}

    bool m_failed = false;
    QString m_error;
    int m_code = 0;
    bool m_namesOperation = false;
};

// A value, or the failure that says why there is none.
template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {} // NOLINT(google-explicit-constructor)
    // Only a failure converts to a Result: a success has no value to give.
    Result(Status failed) : m_failure(std::move(failed)) { // NOLINT(google-explicit-constructor)
        Q_ASSERT_X(!m_failure.ok(), "Result", "built from a successful Status");
        if (m_failure.ok())
            m_failure = Status::failure(QStringLiteral("internal error: a result without a value"));
    }

    static Result failure(QString error, int code = 0) { return Result(Status::failure(std::move(error), code)); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return m_failure.error(); }
    int code() const { return m_failure.code(); }
    const T& value() const& { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return &*m_value; }
    Status status() const { return ok() ? Status::success() : m_failure; }

private:
    std::optional<T> m_value;
    Status m_failure = Status::success();
};

} // namespace Marrowick
