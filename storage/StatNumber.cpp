#include "storage/StatNumber.h"
#include "engine/PrintableText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/HalfEvenRounding.h"
#include "storage/SqlNames.h"
#include "storage/Sqlite_C.h"
#include "storage/Table_RecordData.h"
#include "storage/TemplateClone.h"
#include "storage/WriteDataToSqlite.h"

namespace {

float secondsOf(const std::string& text, const std::string& day) {
  std::size_t begin = text.find_first_not_of(" \t");
  std::size_t end = text.find_last_not_of(" \t");
  const std::string_view trimmed =
      begin == std::string::npos ? std::string_view() : std::string_view(text).substr(begin, end - begin + 1);
  const char* first = trimmed.data();
  const char* last = first + trimmed.size();
  if (first != last && *first == '+') ++first;
  float value = 0.0f;
  const auto [stop, ec] = std::from_chars(first, last, value);
  if (trimmed.empty() || ec != std::errc() || stop != last || !std::isfinite(value))
    throw std::invalid_argument(
        fmt::format("DurationTime \"{}\" of day {} is not a number", engine::printable(text), engine::printable(day)));
  return value;
}

}  // namespace

void StatNumber::describe(engine::OperationTable<StatNumber>& ops) { ops.add("SearchStatDate", &StatNumber::SearchStatDate); }

void StatNumber::onStart() {
  if (SearchBtn) SearchBtn->onClick().addListener([this] { SearchStatDate(); });
}

StatisticsNumber& StatNumber::AddRow() {
  if (!statisticsRowTemplate || !StatParent) throw std::logic_error("StatNumber: the row template or the list is not set");
  const engine::SceneObject& templateRoot = statisticsRowTemplate->object();
  engine::SceneObject& clone = object().scene().instantiate(templateRoot, StatParent.get());
  auto* row = clone.getComponent<StatisticsNumber>();
  if (!row) throw std::logic_error("StatNumber: the row template has no StatisticsNumber");
  // The clone's label references still point at the template's labels: move them to the clone's own.
  const StatisticsNumber& original = *statisticsRowTemplate;
  row->TheData = TemplateClone::Counterpart(templateRoot, original.TheData.get(), clone);
  row->AllNumber = TemplateClone::Counterpart(templateRoot, original.AllNumber.get(), clone);
  row->AllTime = TemplateClone::Counterpart(templateRoot, original.AllTime.get(), clone);
  row->AverageTime = TemplateClone::Counterpart(templateRoot, original.AverageTime.get(), clone);
  clone.setActive(true);
  return *row;
}

void StatNumber::SearchStatDate() {
  if (StatParent)
    for (engine::Transform* child : std::vector<engine::Transform*>(StatParent->transform().children()))
      object().scene().destroy(child->object());

  if (!Sqlite_C::Single) throw std::logic_error("the database component Sqlite_C is not in the scene");
  Sqlite_C& db = *Sqlite_C::Single;
  // A search right at a recording's stop lists that recording too.
  if (WriteDataToSqlite::ins) WriteDataToSqlite::ins->WaitForRecordRows();
  const SqlRowMap rows = db.TabToDicAll<Table_RecordData>(Sqlite_C::kDataBase);
  if (rows.empty()) return;

  std::vector<std::string> days;
  for (const auto& [key, row] : rows) {
    const std::string& day = row.at("DateTime");
    if (std::find(days.begin(), days.end(), day) == days.end()) days.push_back(day);
  }

  for (const std::string& day : days) {
    const SqlRowMap ofDay = db.ConditionQuery<Table_RecordData>(Sqlite_C::kDataBase, {"DateTime"}, {"="}, {day});
    const auto n = static_cast<int>(ofDay.size());
    // Only a day stored as NULL by another client matches no row ("" is not NULL): nothing to count.
    if (n == 0) continue;
    float sum = 0.0f;
    for (const auto& [key, row] : ofDay) sum += secondsOf(row.at("DurationTime"), day);
    const float average = sum / static_cast<float>(n);
    AddRow().SetValue(day, std::to_string(n), HalfEvenRounding::Text(sum), HalfEvenRounding::Text(average));
  }
}
