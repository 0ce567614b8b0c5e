// The application's own classes that its nibs may name. A nib finds a class by name only once the
// class is registered, and a class registers itself the first time code asks for it; left to
// that, a screen would come up empty whenever nothing before it in the process had touched the
// classes its nib names. The application registers them all at launch, before its first nib (the
// platform's view classes are the nib loader's own). Idempotent; any thread.
#pragma once

namespace QMNibClasses {

void registerAll();

}  // namespace QMNibClasses
