#pragma once
// Results of the library layers: a value or a fixed English error text. The
// command layer decides what the user sees.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace zorvit::base {

struct Error {
  std::string text;
};

// Success, or the error of an operation that returns nothing. Read it
// forwards: `if (!status.ok()) ...status.error()`.
class [[nodiscard]] Status {
 public:
  // Success (see Ok below).
  Status() = default;
  // Failure; implicit, so that an operation can `return base::Error{...};`.
  Status(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_; }
  // The error text; only for a status that is not ok.
  const std::string& error() const { return error_->text; }

 private:
  std::optional<Error> error_;
};

// Success, as an operation that returns a Status says it: `return base::Ok();`.
inline Status Ok() {
  return Status();
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const { return std::get<1>(state_).text; }

 private:
  std::variant<T, Error> state_;
};

}  // namespace zorvit::base
