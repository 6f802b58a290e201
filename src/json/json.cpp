#include "json/json.h"

#include "base/strings.h"
#include "json/repair.h"

namespace zorvit::json {

template <class J>
const J* Member(const J& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto exact = object.find(std::string(key));
  if (exact != object.end()) return &*exact;
  // The least name in byte order, not the first in the object's own order:
  // an object that keeps the order read must pick what a sorted one picks.
  const J* picked = nullptr;
  const std::string* pickedKey = nullptr;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!base::EqualFold(it.key(), key)) continue;
    if (pickedKey && *pickedKey <= it.key()) continue;
    picked = &*it;
    pickedKey = &it.key();
  }
  return picked;
}

template <class J>
std::string String(const J& object, std::string_view key) {
  const J* value = Member(object, key);
  return value && value->is_string() ? value->template get<std::string>() : std::string();
}

template <class J>
bool IsInt64(const J& value) {
  // Beyond the signed range the number does not fit a field.
  if (value.is_number_unsigned()) {
    return value.template get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX);
  }
  return value.is_number_integer();
}

template <class J>
std::int64_t Int(const J& object, std::string_view key) {
  const J* value = Member(object, key);
  return value && IsInt64(*value) ? value->template get<std::int64_t>() : 0;
}

template <class J>
bool Bool(const J& object, std::string_view key) {
  const J* value = Member(object, key);
  return value && value->is_boolean() && value->template get<bool>();
}

template <class J>
std::vector<std::string> StringList(const J& object, std::string_view key) {
  std::vector<std::string> list;
  const J* value = Member(object, key);
  if (!value || !value->is_array()) return list;
  for (const J& element : *value) {
    list.push_back(element.is_string() ? element.template get<std::string>() : std::string());
  }
  return list;
}

#define ZORVIT_JSON_READS(J)                               \
  template const J* Member(const J&, std::string_view);    \
  template std::string String(const J&, std::string_view); \
  template bool IsInt64(const J&);                         \
  template std::int64_t Int(const J&, std::string_view);   \
  template bool Bool(const J&, std::string_view);          \
  template std::vector<std::string> StringList(const J&, std::string_view);
ZORVIT_JSON_READS(Json)
ZORVIT_JSON_READS(OrderedJson)
#undef ZORVIT_JSON_READS

namespace {

// Builds the tree as the library's own parser does, except that the numbers
// that were beyond range hold their infinity.
template <class J>
class TreeBuilder : public nlohmann::detail::json_sax_dom_parser<J> {
  using Base = nlohmann::detail::json_sax_dom_parser<J>;

 public:
  TreeBuilder(J& root, const RepairedText& repaired)
      : Base(root, /*allow_exceptions_=*/false), overflowing_(repaired.overflowing) {}

  bool number_integer(typename J::number_integer_t value) {
    double infinity = 0;
    return Overflowed(infinity) ? Base::number_float(infinity, {}) : Base::number_integer(value);
  }
  bool number_unsigned(typename J::number_unsigned_t value) {
    double infinity = 0;
    return Overflowed(infinity) ? Base::number_float(infinity, {}) : Base::number_unsigned(value);
  }
  bool number_float(typename J::number_float_t value, const typename J::string_t& text) {
    double infinity = 0;
    return Base::number_float(Overflowed(infinity) ? infinity : value, text);
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    if (message_.empty()) message_ = WithoutTag(error.what());
    return Base::parse_error(position, token, error);
  }

  // The parser's first complaint.
  const std::string& message() const { return message_; }

 private:
  // Counts a number; true, with its infinity, when it is one that was beyond range.
  bool Overflowed(double& infinity) {
    std::size_t number = numbers_++;
    if (next_ >= overflowing_.size() || overflowing_[next_].first != number) return false;
    infinity = overflowing_[next_++].second;
    return true;
  }

  // The parser's message without its "[json.exception...] " tag.
  static std::string WithoutTag(std::string_view text) {
    if (!text.empty() && text.front() == '[') {
      std::size_t end = text.find("] ");
      if (end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return std::string(text);
  }

  const std::vector<std::pair<std::size_t, double>>& overflowing_;
  std::string message_;
  std::size_t numbers_ = 0;
  std::size_t next_ = 0;
};

template <class J>
base::Result<J> ParseWithRepair(std::string_view text, bool strict) {
  RepairedText repaired = Repair(text);
  if (repaired.tooDeep) return base::Error{"the JSON value is nested too deeply"};
  J value;
  TreeBuilder<J> builder(value, repaired);
  bool ok = J::sax_parse(repaired.text, &builder, nlohmann::detail::input_format_t::json, strict);
  if (!ok || builder.is_errored()) {
    return base::Error{builder.message().empty() ? "the text is not JSON" : builder.message()};
  }
  // The parser takes a NUL byte for the end of the input, so whatever follows
  // one after a whole value would go unseen. No JSON text holds a NUL byte
  // (not even inside a string), so one here is trailing content.
  if (strict && repaired.text.find('\0') != std::string::npos) {
    return base::Error{
        "syntax error while parsing value - unexpected NUL byte; expected end of input"};
  }
  return value;
}

template <class J>
std::optional<J> Optional(base::Result<J> result) {
  if (!result) return std::nullopt;
  return std::move(*result);
}

}  // namespace

std::optional<Json> ParseFirst(std::string_view text) {
  return Optional(ParseWithRepair<Json>(text, /*strict=*/false));
}

std::optional<Json> Parse(std::string_view text) {
  return Optional(ParseWithRepair<Json>(text, /*strict=*/true));
}

std::optional<OrderedJson> ParseOrdered(std::string_view text) {
  return Optional(ParseWithRepair<OrderedJson>(text, /*strict=*/true));
}

base::Result<Json> ParseOrError(std::string_view text) {
  return ParseWithRepair<Json>(text, /*strict=*/true);
}

namespace {

void MakeNumbersReal(Json& root) {
  std::vector<Json*> pending{&root};  // no recursion: values nest deep
  while (!pending.empty()) {
    Json* value = pending.back();
    pending.pop_back();
    if (value->is_number()) {
      *value = value->get<double>();
    } else if (value->is_structured()) {
      for (Json& element : *value) pending.push_back(&element);
    }
  }
}

}  // namespace

Json WithRealNumbers(Json value) {
  MakeNumbersReal(value);
  return value;
}

}  // namespace zorvit::json
