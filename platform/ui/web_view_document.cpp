// The document of a web view's page, written in script: evaluated once into every new page and
// called with the global object, the page's native hooks, the page title and the page's host (empty
// for a page without one, which gets no local storage). It answers the
// page's private entry points, which the web view keeps out of the script's reach.
#include "platform/ui/web_view_internal.h"

namespace ui::web_view_internal {

const char* const kDocumentScript = R"JS((function (global, host, title, pageHost) {
  'use strict';
  var frameLoads = {};
  var nextFrameId = 1;
  var documentElement;

  function Element(tagName) {
    this.tagName = String(tagName).toUpperCase();
    this.nodeName = this.tagName;
    this.nodeType = 1;
    this.childNodes = [];
    this.parentNode = null;
    this.style = {};
    this.attributes = {};
    this.id = '';
    this.onload = null;
  }

  function isConnected(node) {
    for (var n = node; n; n = n.parentNode) {
      if (n === documentElement) return true;
    }
    return false;
  }

  function loadFrame(frame) {
    var id = nextFrameId++;
    if (host.frameWillLoad(frame.src, id)) frameLoads[id] = frame;
  }

  function inserted(node) {
    if (node instanceof HTMLIFrameElement && node.src !== '') loadFrame(node);
    var children = node.childNodes.slice();
    for (var i = 0; i < children.length; i++) {
      if (children[i].parentNode === node) inserted(children[i]);
    }
  }

  Element.prototype.appendChild = function (child) {
    if (!(child instanceof Element)) throw new TypeError('appendChild: the argument is not a node');
    for (var n = this; n; n = n.parentNode) {
      if (n === child) throw new Error('HierarchyRequestError: a node cannot contain itself');
    }
    if (child.parentNode) child.parentNode.removeChild(child);
    this.childNodes.push(child);
    child.parentNode = this;
    if (isConnected(child)) inserted(child);
    return child;
  };

  Element.prototype.removeChild = function (child) {
    var index = this.childNodes.indexOf(child);
    if (index < 0) throw new Error('NotFoundError: the node is not a child of this node');
    this.childNodes.splice(index, 1);
    child.parentNode = null;
    return child;
  };

  Element.prototype.setAttribute = function (name, value) {
    name = String(name).toLowerCase();
    value = String(value);
    this.attributes[name] = value;
    if (name === 'id') this.id = value;
    if (name === 'src' && this instanceof HTMLIFrameElement) this.src = value;
  };

  Element.prototype.removeAttribute = function (name) {
    delete this.attributes[String(name).toLowerCase()];
  };

  Element.prototype.getAttribute = function (name) {
    name = String(name).toLowerCase();
    return Object.prototype.hasOwnProperty.call(this.attributes, name) ? this.attributes[name] : null;
  };

  Object.defineProperty(Element.prototype, 'firstChild', {
    get: function () { return this.childNodes.length ? this.childNodes[0] : null; }
  });

  function HTMLIFrameElement() {
    Element.call(this, 'iframe');
    this._src = '';
  }
  HTMLIFrameElement.prototype = Object.create(Element.prototype);
  HTMLIFrameElement.prototype.constructor = HTMLIFrameElement;
  Object.defineProperty(HTMLIFrameElement.prototype, 'src', {
    get: function () { return this._src; },
    set: function (value) {
      this._src = String(value);
      this.attributes.src = this._src;
      if (this._src !== '' && isConnected(this)) loadFrame(this);
    }
  });

  documentElement = new Element('html');
  var head = new Element('head');
  var body = new Element('body');
  documentElement.childNodes.push(head, body);
  head.parentNode = documentElement;
  body.parentNode = documentElement;

  var document = {
    nodeType: 9,
    title: title,
    documentElement: documentElement,
    head: head,
    body: body,
    createElement: function (tagName) {
      return String(tagName).toLowerCase() === 'iframe' ? new HTMLIFrameElement() : new Element(tagName);
    }
  };

  // Pages may widen their domain to a parent of their host, never to another site.
  var domain = pageHost;
  Object.defineProperty(document, 'domain', {
    get: function () { return domain; },
    set: function (value) {
      value = String(value).toLowerCase();
      var parentOf = value.indexOf('.') > 0 && domain.length > value.length + 1 &&
          domain.slice(domain.length - value.length - 1) === '.' + value;
      if (value !== domain && !parentOf) {
        throw new Error('SecurityError: "' + value + '" is not the page\'s host or a parent of it');
      }
      domain = value;
    }
  });

  function text(args) {
    return Array.prototype.map.call(args, function (a) { return String(a); }).join(' ');
  }

  global.window = global;
  global.self = global;
  global.document = document;
  global.HTMLElement = Element;
  global.HTMLIFrameElement = HTMLIFrameElement;
  global.console = {
    log: function () { host.log(text(arguments)); },
    info: function () { host.log(text(arguments)); },
    warn: function () { host.log(text(arguments)); },
    error: function () { host.log(text(arguments)); }
  };
  global.alert = function (message) { host.alert(message === undefined ? '' : String(message)); };
  if (pageHost !== '') {
    global.localStorage = {
      getItem: function (key) { return host.storageGet(String(key)); },
      setItem: function (key, value) { host.storageSet(String(key), String(value)); },
      removeItem: function (key) { host.storageRemove(String(key)); },
      clear: function () { host.storageClear(); }
    };
  }

  return {
    frameDidLoad: function (id) {
      var frame = frameLoads[id];
      delete frameLoads[id];
      if (frame && isConnected(frame) && typeof frame.onload === 'function') {
        frame.onload.call(frame, { type: 'load', target: frame });
      }
    }
  };
}))JS";

}  // namespace ui::web_view_internal
