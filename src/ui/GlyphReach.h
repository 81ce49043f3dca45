#pragma once
// How far the glyphs of a font reach from the baseline. A font's ascent
// does not hold the accents of its capitals in every font, nor its descent
// the lowest descenders: DejaVu Sans at 10 px has an ascent of 9 and a
// descent of 2, while the rings and dots of Å and Ö reach 10 pixels up and
// "g" and "_" 3 pixels down. Rows of text sized by the glyphs show them
// whole.

class QFont;

namespace ui {

struct GlyphReach {
    int above = 0;  // pixel rows above the baseline
    int below = 0;  // pixel rows from the baseline down, its own row included
};

// The reach of the accented capitals of the Latin alphabets (Latin-1 and
// Latin Extended-A: Ö, Ñ, Å, Ő, Ç, Ą, ...) and of the descenders and the
// underscore, in whole pixels, and never less than the font's ascent and
// descent.
GlyphReach glyphReach(const QFont& font);

}  // namespace ui
