/*
 * Defines the bootstrap as one raw string literal, so its text reaches the page exactly as written
 * between the JS delimiters.
 */
#include "src/sdk/pemo/bridge/send_cmd_script.h"

// createClass alerts and returns when either argument is null; otherwise it makes the dotted
// namespace path, reusing objects already there, and one function for each JSON entry by funcName
// and argNum. A made function sends at most argNum arguments, each passed through
// encodeURIComponent; e.g. f('a b', 2) with argNum 1 sends "p0=a%20b&". _openURL reads
// _RETURN_VALUE right after appending the frame, since the native answers during that load, then
// clears it so a later call with no reply never sees the old value. A falsy value (empty text, 0,
// false) comes back as null. _sendHttpUrlReq uses the "sendhttpurl" scheme, which the run
// environment leaves to its outer delegate.
const char* const kRezidarSendCmdScript = R"JS(var SendCmd = {
  _RETURN_VALUE: undefined,

  createNameSpace: function (name) {
    var parts = String(name).split('.');
    var current = window;
    for (var i = 0; i < parts.length; i++) {
      if (current[parts[i]] === undefined || current[parts[i]] === null) current[parts[i]] = {};
      current = current[parts[i]];
    }
    return current;
  },

  createClass: function (nameSpace, methodJSon) {
    if (nameSpace === null || methodJSon === null) {
      window.alert('nameSpace = ' + nameSpace + ' methodJSon = ' + methodJSon);
      return;
    }
    var target = SendCmd.createNameSpace(nameSpace);
    var methods = JSON.parse(methodJSon);
    for (var i = 0; i < methods.length; i++) {
      target[methods[i].funcName] = SendCmd._makeFunction(nameSpace, methods[i].funcName, methods[i].argNum);
    }
  },

  _makeFunction: function (nameSpace, funcName, argNum) {
    return function () {
      var count = Math.min(arguments.length, argNum);
      var query = '';
      for (var i = 0; i < count; i++) {
        query += 'p' + i + '=' + encodeURIComponent(arguments[i]) + '&';
      }
      return SendCmd._sendMessageToObjectC(nameSpace, funcName, query);
    };
  },

  _openURL: function (url) {
    var iframe = document.createElement('iframe');
    iframe.style.display = 'none';
    iframe.onload = function () {
      if (iframe.parentNode) iframe.parentNode.removeChild(iframe);
    };
    iframe.src = url;
    document.body.appendChild(iframe);
    var value = SendCmd._RETURN_VALUE;
    SendCmd._RETURN_VALUE = undefined;
    return value;
  },

  _sendMessageToObjectC: function (objName, funcName, query) {
    var url = 'vuvezavarozaviv://' + objName + '/' + funcName;
    if (query !== null) url += '?' + query;
    console.log('[API]' + url);
    var value = SendCmd._openURL(url);
    return value ? value : null;
  },

  _sendHttpUrlReq: function (objName, funcName, query) {
    var url = 'sendhttpurl://' + objName + '/' + funcName;
    if (query !== null) url += '?' + query;
    console.log('[API]' + url);
    var value = SendCmd._openURL(url);
    return value ? value : null;
  },

  _createObject: function (objName, funcName, query) {
    return SendCmd._sendMessageToObjectC(objName, funcName, query);
  },

  _endfunc: function (objName, funcName, query) {
    return SendCmd._sendMessageToObjectC(objName, funcName, query);
  },

  setReturnValue: function (value) {
    SendCmd._RETURN_VALUE = value;
  }
};
)JS";
