#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class Value;
using Bytes = std::vector<std::uint8_t>;
using List = std::vector<Value>;
using Map = std::map<std::string, Value>;

// A value carried by the channels: null, bool, integer, double, text, byte
// array, list, or map with text keys.
class Value {
public:
    using Variant =
        std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, List, Map>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value)
        : _value(value)
    {}
    Value(int value)
        : _value(std::int64_t{value})
    {}
    Value(std::int64_t value)
        : _value(value)
    {}
    Value(double value)
        : _value(value)
    {}
    Value(const char *value)
        : _value(std::string(value))
    {}
    Value(std::string value)
        : _value(std::move(value))
    {}
    Value(Bytes value)
        : _value(std::move(value))
    {}
    Value(List value)
        : _value(std::move(value))
    {}
    Value(Map value)
        : _value(std::move(value))
    {}

    bool isNull() const { return std::holds_alternative<std::monostate>(_value); }
    template<typename T>
    bool is() const
    {
        return std::holds_alternative<T>(_value);
    }
    // The held value, or nullptr when it has another type.
    template<typename T>
    const T *get() const
    {
        return std::get_if<T>(&_value);
    }
    // For a map: the entry under `key`, or nullptr.
    const Value *find(const std::string &key) const;
    // A byte array, or a list of integers 0..255 read as one; nothing for
    // any other value.
    std::optional<Bytes> asBytes() const;

    const Variant &variant() const { return _value; }
    bool operator==(const Value &other) const = default;

    // Readable form for log lines: {type: ScanResult, rssi: -40, ...}.
    std::string toString() const;

private:
    Variant _value;
};

// The standard message codec: a type byte, then the value. Sizes use one
// byte below 254, else 254 + 2 bytes or 255 + 4 bytes; numbers are little
// endian. Nesting is limited so that hostile input cannot exhaust the stack.
namespace codec {

inline constexpr int maxDepth = 64;

Bytes encode(const Value &value);
// nullopt when the bytes are not exactly one well-formed value.
std::optional<Value> decode(std::span<const std::uint8_t> bytes);

// Method calls: [name, arguments]; answers: [0, result] for success,
// [1, code, message, details] for an error.
Bytes encodeMethodCall(const std::string &method, const Value &arguments);
struct MethodCall {
    std::string method;
    Value arguments;
};
std::optional<MethodCall> decodeMethodCall(std::span<const std::uint8_t> bytes);

struct MethodResult {
    bool success = false;
    Value result;          // on success
    std::string errorCode; // on error
    std::string errorMessage;
    bool notImplemented = false; // no handler or an empty answer
};
Bytes encodeSuccess(const Value &result);
Bytes encodeError(const std::string &code, const std::string &message);
MethodResult decodeResult(const std::optional<Bytes> &answer);

} // namespace codec
} // namespace engine
