// Result clustering (not yet built: writes no merge report).
#include "pairmerge/result_clustering.h"

namespace pairmerge {

void evaluate_clusters(mining::MiSearch&) {}

}  // namespace pairmerge
