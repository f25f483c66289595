#pragma once

class QAbstractScrollArea;

// A multi-line text box's frame that shows the keyboard focus as the style shows it on a
// one-line field. Styles that draw a text box's frame alike with and without the focus (Fusion)
// would otherwise leave a Tab stop on a read-only box, or on an empty one, without a sign.
namespace FocusFrame {

// From now on box's frame shows whether box has the focus.
void show(QAbstractScrollArea* box);

} // namespace FocusFrame
