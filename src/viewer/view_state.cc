// The one view of the run.
#include "viewer/view_state.h"

namespace viewer {

ViewState view;

}  // namespace viewer
