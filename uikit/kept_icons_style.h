#pragma once

class QStyle;

// A style of the application's kind that makes each of its standard icons
// once for the program's life. The toolkit's styles read an icon's picture
// files anew whenever a widget asks for it, and a month calendar asks for
// its two arrows, in three sizes each, every time one is made: a third of
// the time its window takes to open. Set on a window before its style
// sheet; the widgets in it then draw through this style.
QStyle* style_with_kept_icons();
