// The Pemo kit's script package starts here. Its top-level code calls no native: the bridge's
// bootstrap object does not exist yet when the package is evaluated.
var rezidar = rezidar || {};
