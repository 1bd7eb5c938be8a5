// The basic widget classes: labels, images, buttons, check boxes and progress bars.
// Main thread only.
#pragma once

#include "ui/widgets.h"

// The rounded button. Its clicks sound "Button Click" (see wgt_send_click); its data is one
// heap block freed by the shared destroy operation.
extern const ui_widget_class button_wclass;
