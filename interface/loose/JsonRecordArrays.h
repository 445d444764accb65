#pragma once
// JSON conversion of arrays of plain records: the array travels as the single member "Items" of an
// object, the form the plain-record serializer reads and writes.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class JsonRecordArrays {
 public:
  template <class T>
  struct Wrapper {
    std::vector<T> Items;
  };

  // The records of {"Items": [...]}; throws nlohmann::json::exception on text that is not that form.
  template <class T>
  static std::vector<T> FromJson(const std::string& json) {
    return nlohmann::json::parse(json).at("Items").template get<std::vector<T>>();
  }

  template <class T>
  static std::string ToJson(const std::vector<T>& array) {
    return ToJson(array, false);
  }
  template <class T>
  static std::string ToJson(const std::vector<T>& array, bool prettyPrint) {
    nlohmann::json wrapper;
    wrapper["Items"] = array;
    return prettyPrint ? wrapper.dump(4) : wrapper.dump();
  }
};
