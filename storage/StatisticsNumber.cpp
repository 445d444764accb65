#include "storage/StatisticsNumber.h"

void StatisticsNumber::SetValue(const std::string& thedata, const std::string& allnumber, const std::string& alltime,
                                const std::string& averagetime) {
  if (TheData) TheData->setText(thedata);
  if (AllNumber) AllNumber->setText(allnumber);
  if (AllTime) AllTime->setText(alltime);
  if (AverageTime) AverageTime->setText(averagetime);
}
