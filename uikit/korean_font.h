#pragma once

// "Malgun Gothic" is asked for by name throughout. Where it is not installed,
// maps that family to an installed Korean font so Korean never shows as boxes.
void install_korean_font_substitution();
