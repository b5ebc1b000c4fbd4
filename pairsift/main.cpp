// Entry point of pairsift (not yet built).
#include <iostream>

int main() {
  std::cerr << "pairsift is not built yet\n";
  return 1;
}
