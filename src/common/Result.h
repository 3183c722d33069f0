#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace Marrowick {

// Outcome of an operation that can fail: either success or an error text that names the file
// or record involved. The window that called decides how to show it.
class Status {
public:
    static Status success() { return Status(); }
    static Status failure(QString error) { return Status(std::move(error)); }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return m_error; }

private:
    Status() = default;
    explicit Status(QString error) : m_failed(true), m_error(std::move(error)) {}

    bool m_failed = false;
    QString m_error;
};

// A value, or the error text that says why there is none.
template <typename T>
class Result {
public:
    Result(T value) : m_value(std::move(value)) {} // NOLINT(google-explicit-constructor)
    Result(Status failed) : m_error(failed.error()) {} // NOLINT(google-explicit-constructor)

    static Result failure(QString error) { return Result(Status::failure(std::move(error))); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return m_error; }
    const T& value() const& { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return &*m_value; }
    Status status() const { return ok() ? Status::success() : Status::failure(m_error); }

private:
    std::optional<T> m_value;
    QString m_error;
};

} // namespace Marrowick
