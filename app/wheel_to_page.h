#pragma once

class QWidget;

// Turns of the mouse wheel over `widget` scroll the page around it instead
// of reaching the widget: a list passed over on the way down the form must
// not change its choice. The widget keeps every other input.
void pass_wheel_to_page(QWidget* widget);
