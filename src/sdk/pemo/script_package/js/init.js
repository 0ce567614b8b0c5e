// The Pemo kit's script package starts here. Its top-level code calls no native: the bridge's
// bootstrap object does not exist yet when the package is evaluated.
var rezidar = rezidar || {};
rezidar.oauth = rezidar.oauth || {accessToken: null, openId: null, expirationDate: 0};
rezidar.zauth = rezidar.zauth || {};
rezidar.result = rezidar.result || {};
rezidar.localresult = rezidar.localresult || {};
rezidar.share = rezidar.share || {};
rezidar.netmonitor = rezidar.netmonitor || {};
rezidar.info = rezidar.info || {};
rezidar.pub = rezidar.pub || {};
rezidar.redov = rezidar.redov || {};
rezidar.sayo = rezidar.sayo || {};
var rezidar_base = rezidar_base || {};
var appUtils = appUtils || {};
