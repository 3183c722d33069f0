#pragma once

class QWidget;

namespace Marrowick {

class AppContext;

// When the stores database at the stored location is a Jet (Access) file, asks whether to convert it
// and, on Yes, converts it in place with progress and Cancel, then reports table by table. Asked at
// start-up and after the database location changed. Returns true when the file was converted.
bool offerJetConversion(AppContext& context, QWidget* parent = nullptr);

} // namespace Marrowick
