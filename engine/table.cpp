// The categorical walk of the attribute partition.
#include "engine/table.h"

namespace mining {

bool AttributePartition::is_categorical(int a) const {
  for (int c : categorical_attributes) {
    if (c == a) return true;
    if (c > a) return false;
  }
  return false;
}

}  // namespace mining
