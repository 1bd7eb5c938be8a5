// The basic widget classes. The rounded button's descriptor is here for the send steps,
// which recognise it by address; its drawing and font change come with the button itself.
#include "ui/basic_widgets.h"

const ui_widget_class button_wclass = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, wclass_free_data, nullptr, nullptr, nullptr, nullptr,
};
