#pragma once

// The toolkit's small controls, for the windows that use several of them.
#include "toolkit/button.h"
#include "toolkit/control_names.h"
#include "toolkit/filled_rect.h"
#include "toolkit/layout_font.h"
#include "toolkit/one_line_validator.h"
#include "toolkit/picture_box.h"
#include "toolkit/status_bar.h"
#include "toolkit/tab_control.h"
