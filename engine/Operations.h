#pragma once
// The by-name registry of the operations that components offer to scene controls. A component
// class lists them in a static `describe(OperationTable<T>&)`; the registry asks for that list the
// first time an instance of the class is added. Delayed calls by name and the operator console's
// `call` both go through here.
//
// Arguments arrive as texts and are parsed to the operation's parameter types: text, whole number,
// number, True/False, or the name of an enumerator (enumerations declare their names by
// specialising EnumNames).
#include <charconv>
#include <functional>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/Component.h"
#include "engine/PrintableText.h"

namespace engine {

template <class E>
struct EnumNames;  // static std::span<const std::pair<std::string_view, E>> get();

class ArgumentError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

namespace detail {

template <class T>
struct ArgumentParser;

template <>
struct ArgumentParser<std::string> {
  static constexpr std::string_view kind = "text";
  static std::string parse(std::string_view text) { return std::string(text); }
};

template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct ArgumentParser<T> {
  static constexpr std::string_view kind = "whole number";
  static T parse(std::string_view text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
      throw ArgumentError(fmt::format("'{}' is not a whole number in range", printable(text)));
    return value;
  }
};

template <class T>
  requires std::is_floating_point_v<T>
struct ArgumentParser<T> {
  static constexpr std::string_view kind = "number";
  static T parse(std::string_view text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
      throw ArgumentError(fmt::format("'{}' is not a number", printable(text)));
    return value;
  }
};

template <>
struct ArgumentParser<bool> {
  static constexpr std::string_view kind = "True/False";
  static bool parse(std::string_view text) {
    if (text == "True" || text == "true") return true;
    if (text == "False" || text == "false") return false;
    throw ArgumentError(fmt::format("'{}' is not True or False", printable(text)));
  }
};

template <class E>
  requires std::is_enum_v<E>
struct ArgumentParser<E> {
  static constexpr std::string_view kind = "enumerator";
  static E parse(std::string_view text) {
    std::string known;
    for (const auto& [name, value] : EnumNames<E>::get()) {
      if (name == text) return value;
      known += known.empty() ? std::string(name) : ", " + std::string(name);
    }
    throw ArgumentError(fmt::format("'{}' is none of {}", printable(text), known));
  }
};

template <class T>
using Decayed = std::remove_cvref_t<T>;

template <class R>
std::string resultText(const R& value) {
  if constexpr (std::is_same_v<R, bool>) {
    return value ? "True" : "False";
  } else if constexpr (std::is_enum_v<R>) {
    for (const auto& [name, v] : EnumNames<R>::get())
      if (v == value) return std::string(name);
    return std::to_string(static_cast<long long>(value));
  } else if constexpr (std::is_arithmetic_v<R>) {
    return fmt::format("{}", value);
  } else if constexpr (std::is_convertible_v<R, std::string_view>) {
    return std::string(std::string_view(value));
  } else {
    return "(value)";
  }
}

}  // namespace detail

struct Operation {
  std::string name;
  std::vector<std::string> parameterKinds;
  // Parses the arguments, calls, and returns the result as text (empty for none).
  std::function<std::string(Component&, std::span<const std::string>)> call;
};

template <class C>
class OperationTable {
 public:
  explicit OperationTable(std::map<std::string, Operation, std::less<>>& target) : target_(target) {}

  template <class R, class... A>
  OperationTable& add(std::string name, R (C::*fn)(A...)) {
    return addImpl<R, A...>(std::move(name), [fn](C& c, A... args) -> R { return (c.*fn)(std::forward<A>(args)...); });
  }
  template <class R, class... A>
  OperationTable& add(std::string name, R (C::*fn)(A...) const) {
    return addImpl<R, A...>(std::move(name), [fn](C& c, A... args) -> R { return (c.*fn)(std::forward<A>(args)...); });
  }

 private:
  template <class R, class... A, class F>
  OperationTable& addImpl(std::string name, F invoke) {
    Operation op;
    op.name = name;
    (op.parameterKinds.push_back(std::string(detail::ArgumentParser<detail::Decayed<A>>::kind)), ...);
    op.call = [invoke, name](Component& component, std::span<const std::string> args) -> std::string {
      if (args.size() != sizeof...(A))
        throw ArgumentError(fmt::format("{} takes {} argument(s), got {}", name, sizeof...(A), args.size()));
      auto& target = static_cast<C&>(component);
      return callWith<R, A...>(invoke, target, args, std::index_sequence_for<A...>{});
    };
    target_[std::move(name)] = std::move(op);
    return *this;
  }

  template <class R, class... A, class F, std::size_t... I>
  static std::string callWith(F& invoke, C& target, std::span<const std::string> args, std::index_sequence<I...>) {
    // Parse every argument before calling, so a bad one calls nothing.
    (void)args;
    std::tuple<detail::Decayed<A>...> parsed{detail::ArgumentParser<detail::Decayed<A>>::parse(args[I])...};
    if constexpr (std::is_void_v<R>) {
      invoke(target, std::get<I>(parsed)...);
      return {};
    } else {
      return detail::resultText(invoke(target, std::get<I>(parsed)...));
    }
  }

  std::map<std::string, Operation, std::less<>>& target_;
};

class Operations {
 public:
  static Operations& instance();

  template <class C>
  void ensureDescribed() {
    if (described_.contains(std::string(C::kTypeName))) return;
    auto& table = types_[std::string(C::kTypeName)];
    described_.insert({std::string(C::kTypeName), true});
    if constexpr (requires(OperationTable<C>& t) { C::describe(t); }) {
      OperationTable<C> t(table);
      C::describe(t);
    }
  }

  const Operation* find(std::string_view typeName, std::string_view operation) const;
  std::vector<std::string> operationsOf(std::string_view typeName) const;
  std::vector<std::string> typeNames() const;
  // Throws ArgumentError for an unknown operation or bad arguments.
  std::string call(Component& component, std::string_view operation, std::span<const std::string> args);

 private:
  std::map<std::string, std::map<std::string, Operation, std::less<>>, std::less<>> types_;
  std::map<std::string, bool, std::less<>> described_;
};

}  // namespace engine
