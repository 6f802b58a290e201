// Encoding byte-for-byte as zorvit's peers and files expect it: texts
// escaped so that the output is safe inside HTML, numbers in their shortest
// form, and the indented layout with "{}" and "[]" for empty containers.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "base/utf8.h"
#include "json/json.h"

namespace zorvit::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Marks the byte strings that hold a value's text as received. JSON itself
// has no byte strings, so no parsed value is one.
constexpr std::uint8_t kRawTextSubtype = 0x4A;

template <class J>
std::optional<std::string_view> RawTextOf(const J& value) {
  if (!value.is_binary()) return std::nullopt;
  const auto& bytes = value.get_binary();
  if (!bytes.has_subtype() || bytes.subtype() != kRawTextSubtype) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Appends ASCII byte `c` as a JSON text holds it: '"', '\\' and control
// characters escaped, and "<", ">" and "&" too when `htmlSafe`.
void WriteASCII(std::string& out, unsigned char c, bool htmlSafe) {
  switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (c < 0x20 || (htmlSafe && (c == '<' || c == '>' || c == '&'))) {
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
      } else {
        out += static_cast<char>(c);
      }
  }
}

void WriteText(std::string& out, std::string_view text) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      WriteASCII(out, c, true);
      ++i;
      continue;
    }
    char32_t rune = 0;
    std::size_t length = base::RuneLength(text, i, rune);
    if (length == 0) {
      out += "\\ufffd";  // a byte that is not UTF-8 becomes the replacement character
      ++i;
      continue;
    }
    if (rune == 0x2028 || rune == 0x2029) {
      out += "\\u202";
      out += kHex[rune & 0xF];
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  out += '"';
}

// Iterative: a value may nest as deep as the parser allows, and one call a
// level would run out of stack long before that under the sanitizers.
template <class J>
class Writer {
 public:
  Writer(std::string& out, bool indented, std::string_view indent)
      : out_(out), indented_(indented), indent_(indent) {}

  void Write(const J& root) {
    // The containers still open, outermost first, each with its next element.
    struct Open {
      const J* container;
      typename J::const_iterator next;
    };
    std::vector<Open> open;
    const J* value = &root;
    for (;;) {
      if (value != nullptr) {
        if (value->is_structured() && !value->empty()) {
          out_ += value->is_array() ? '[' : '{';
          open.push_back({value, value->cbegin()});
        } else {
          WriteLeaf(*value);
        }
        value = nullptr;
      }
      if (open.empty()) return;
      Open& top = open.back();
      if (top.next == top.container->cend()) {
        NewLine(open.size() - 1);
        out_ += top.container->is_array() ? ']' : '}';
        open.pop_back();
        continue;
      }
      if (top.next != top.container->cbegin()) out_ += ',';
      NewLine(open.size());
      if (top.container->is_object()) {
        WriteText(out_, top.next.key());
        out_ += indented_ ? ": " : ":";
      }
      value = &*top.next;
      ++top.next;
    }
  }

 private:
  // A value holding no other: a scalar or an empty container.
  void WriteLeaf(const J& value) {
    switch (value.type()) {
      case nlohmann::detail::value_t::boolean:
        out_ += value.template get<bool>() ? "true" : "false";
        break;
      case nlohmann::detail::value_t::number_integer:
        out_ += std::to_string(value.template get<std::int64_t>());
        break;
      case nlohmann::detail::value_t::number_unsigned:
        out_ += std::to_string(value.template get<std::uint64_t>());
        break;
      case nlohmann::detail::value_t::number_float: {
        double number = value.template get<double>();
        out_ += std::isfinite(number) ? base::FormatFloat(number) : "null";
        break;
      }
      case nlohmann::detail::value_t::string:
        WriteText(out_, value.template get_ref<const std::string&>());
        break;
      case nlohmann::detail::value_t::array:
        out_ += "[]";
        break;
      case nlohmann::detail::value_t::object:
        out_ += "{}";
        break;
      case nlohmann::detail::value_t::binary:
        if (auto raw = RawTextOf(value)) {
          out_ += *raw;
        } else {
          out_ += "null";
        }
        break;
      default:  // null, and the parser's internal kinds that never hold data
        out_ += "null";
    }
  }

  void NewLine(std::size_t depth) {
    if (!indented_) return;
    out_ += '\n';
    for (std::size_t i = 0; i < depth; ++i) out_ += indent_;
  }

  std::string& out_;
  bool indented_;
  std::string_view indent_;
};

template <class J>
std::string EncodeAny(const J& value, bool indented, std::string_view indent) {
  std::string out;
  Writer<J>(out, indented, indent).Write(value);
  return out;
}

}  // namespace

OrderedJson RawValue(std::string text) {
  return OrderedJson::binary(std::vector<std::uint8_t>(text.begin(), text.end()), kRawTextSubtype);
}

std::optional<std::string_view> RawText(const OrderedJson& value) {
  return RawTextOf(value);
}

std::string Encode(const Json& value) {
  return EncodeAny(value, false, "");
}
std::string Encode(const OrderedJson& value) {
  return EncodeAny(value, false, "");
}

std::string EncodeIndent(const Json& value, std::string_view indent) {
  return EncodeAny(value, true, indent);
}
std::string EncodeIndent(const OrderedJson& value, std::string_view indent) {
  return EncodeAny(value, true, indent);
}

std::string EscapeStringContent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      WriteASCII(out, byte, false);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace zorvit::json
