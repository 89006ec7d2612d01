#include "maps/MapDrawScript.h"

namespace mappage {

// Thousands of image markers and SVG lines cost the browser seconds to lay
// out, so the contacts are drawn on one canvas instead, in the order the
// map's panes stack them: marker shadows, then the lines, then the marker
// icons. The canvas hit-tests the icons, so a click opens the same popup a
// marker would, anchored the same way.
//
// Marks on one spot (many contacts share a grid square) are drawn as one
// picture made by drawing each in turn, and equal lines as one line whose
// opacity is what that many strokes on top of one another give: the same
// pixels for a fraction of the drawing.
//
// Reads `map`, `station`, `points` and the three icons; leaves `marks` (its
// markersPlaced() counts the markers drawn on the map) and `lines`.
const char* const kDrawScript = R"JS(
var ContactCanvas = L.Canvas.extend({
  _draw: function () {
    this._shadowPass = true;
    L.Canvas.prototype._draw.call(this);
    this._shadowPass = false;
    L.Canvas.prototype._draw.call(this);
  },
  // Each part is stroked on its own, so crossing lines darken as separate lines do.
  _updatePoly: function (layer) {
    if (this._shadowPass || !this._drawing) { return; }
    var parts = layer._parts, ctx = this._ctx;
    for (var i = 0; i < parts.length; i++) {
      ctx.beginPath();
      for (var j = 0; j < parts[i].length; j++) { ctx[j ? 'lineTo' : 'moveTo'](parts[i][j].x, parts[i][j].y); }
      this._fillStroke(ctx, layer);
    }
  },
  _updateMarks: function (layer) {
    if (!this._drawing) { return; }
    var ctx = this._ctx, shadows = this._shadowPass, stacks = layer._stacks, all = true;
    ctx.globalAlpha = 1;
    for (var i = 0; i < stacks.length; i++) {
      var s = stacks[i], picture = s.picture(shadows ? 'shadow' : 'image');
      if (picture) {
        ctx.drawImage(picture, s.point.x - s.look.anchor.x, s.point.y - s.look.anchor.y);
      } else {
        all = false;
      }
    }
    if (!shadows) { layer._drawn = all; }
  }
});

// A picture that failed to load is left out rather than stopping the drawing.
function usable(image) { return image.complete && image.naturalWidth > 0; }

function Stack(latlng, look) { this.latlng = latlng; this.look = look; this.marks = []; this.pictures = {}; }
Stack.prototype.picture = function (which) {
  if (!this.marks.every(function (m) { return usable(m.look[which]); })) { return null; }
  if (this.marks.length === 1) { return this.marks[0].look[which]; }
  if (!this.pictures[which]) {
    var canvas = document.createElement('canvas'), ctx;
    canvas.width = this.look.box.x;
    canvas.height = this.look.box.y;
    ctx = canvas.getContext('2d');
    this.marks.forEach(function (m) { ctx.drawImage(m.look[which], 0, 0); });
    this.pictures[which] = canvas;
  }
  return this.pictures[which];
};

// The markers of the map as one layer. Further south is in front, and among
// markers on one line the later one, as the map stacks image markers.
var MarkSet = L.Layer.extend({
  options: { interactive: true },
  initialize: function (marks, renderer) {
    L.setOptions(this, { renderer: renderer });
    this._marks = marks;
    var order = marks.map(function (m, i) { return i; });
    order.sort(function (a, b) { return marks[b].latlng.lat - marks[a].latlng.lat || a - b; });
    var stacks = [], at = {};
    order.forEach(function (i, z) {
      var m = marks[i], key = m.latlng.lat + ',' + m.latlng.lng, s = at[key];
      if (!s) { s = at[key] = new Stack(m.latlng, m.look); stacks.push(s); }
      s.marks.push(m);
      s.top = i;
      s.z = z;
    });
    stacks.sort(function (a, b) { return a.z - b.z; });
    this._stacks = stacks;
    this._hit = -1;
  },
  onAdd: function () {
    this._renderer = this._map.getRenderer(this);
    this._renderer._initPath(this);
    this._reset();
    this._renderer._addPath(this);
  },
  onRemove: function () {
    this._renderer._removePath(this);
    this._drawn = false;
  },
  getLatLng: function () { return this._marks[this._hit].latlng; },
  _getPopupAnchor: function () { return this._marks[this._shown].look.icon.options.popupAnchor; },
  _project: function () {
    var bounds = new L.Bounds();
    for (var i = 0; i < this._stacks.length; i++) {
      var s = this._stacks[i], min;
      s.point = this._map.latLngToLayerPoint(s.latlng).round();
      min = s.point.subtract(s.look.anchor);
      bounds.extend(min);
      bounds.extend(min.add(s.look.box));
    }
    this._pxBounds = bounds.isValid() ? bounds : null;
  },
  _update: function () {},
  _reset: function () { this._project(); },
  _updatePath: function () { this._renderer._updateMarks(this); },
  _containsPoint: function (p) {
    for (var i = this._stacks.length - 1; i >= 0; i--) {
      var s = this._stacks[i], size = s.look.iconSize;
      var x = p.x - s.point.x + s.look.anchor.x, y = p.y - s.point.y + s.look.anchor.y;
      if (x >= 0 && y >= 0 && x < size.x && y < size.y) { this._hit = s.top; return true; }
    }
    return false;
  },
  _openPopup: function (e) {
    L.DomEvent.stop(e);
    this.togglePopupOf(this._hit);
  },
  // Opens the popup of mark `index` (data order, the station first), or
  // closes it when it is the one open, as a click on a marker does.
  togglePopupOf: function (index) {
    if (!this._map) { return; }
    if (this.isPopupOpen() && this._shown === index) { this.closePopup(); return; }
    this._shown = index;
    this.openPopup(this._marks[index].latlng);
  },
  markersPlaced: function () { return this._map && this._drawn ? this._marks.length : 0; }
});

function lookOf(icon) {
  var o = icon.options, image = new Image(), shadow = new Image();
  image.src = o.iconUrl;
  shadow.src = o.shadowUrl;
  var iconSize = L.point(o.iconSize), shadowSize = L.point(o.shadowSize);
  return { icon: icon, image: image, shadow: shadow, iconSize: iconSize, anchor: L.point(o.iconAnchor),
           box: L.point(Math.max(iconSize.x, shadowSize.x), Math.max(iconSize.y, shadowSize.y)) };
}
function whenLoaded(images, then) {
  var waiting = images.length;
  function one() { if (--waiting === 0) { then(); } }
  images.forEach(function (image) {
    if (image.complete) { one(); } else { image.addEventListener('load', one); image.addEventListener('error', one); }
  });
}
function popupOf(lines) {
  var box = document.createElement('div');
  for (var i = 0; i < lines.length; i++) {
    if (i > 0) { box.appendChild(document.createElement('br')); }
    box.appendChild(document.createTextNode(lines[i]));
  }
  return box;
}

// The view first, so nothing is laid out twice.
(function () {
  var all = station ? [station].concat(points) : points;
  if (all.length === 0) { map.setView([39.5, -98.35], 4); return; }
  var s = 90, n = -90, w = 180, e = -180;
  all.forEach(function (p) { s = Math.min(s, p.lat); n = Math.max(n, p.lat); w = Math.min(w, p.lon); e = Math.max(e, p.lon); });
  map.fitBounds([[s, w], [n, e]], {padding: [30, 30], animate: false});
})();

var looks = { yellow: lookOf(yellowIcon), green: lookOf(greenIcon), blue: lookOf(blueIcon) };
var drawing = new ContactCanvas();

var lines = [];
if (station) {
  var counts = {}, byCount = {};
  points.forEach(function (p) { var k = p.lat + ',' + p.lon; counts[k] = (counts[k] || 0) + 1; });
  points.forEach(function (p) {
    var k = p.lat + ',' + p.lon, n = counts[k];
    if (n === 0) { return; }
    counts[k] = 0;
    (byCount[n] = byCount[n] || []).push([[station.lat, station.lon], [p.lat, p.lon]]);
  });
  Object.keys(byCount).forEach(function (n) {
    lines.push(L.polyline(byCount[n], {color: '#3388ff', weight: 2, opacity: 1 - Math.pow(1 - 0.65, n), renderer: drawing}));
  });
}

var list = [];
if (station) { list.push({latlng: L.latLng(station.lat, station.lon), look: looks.yellow, lines: ['My Location', station.grid]}); }
points.forEach(function (p) {
  list.push({latlng: L.latLng(p.lat, p.lon), look: p.digital ? looks.green : looks.blue, lines: [p.call, p.grid, p.band + ' ' + p.mode]});
});
var marks = new MarkSet(list, drawing).bindPopup(function (set) { return popupOf(set._marks[set._shown].lines); });

var pictures = [];
Object.keys(looks).forEach(function (k) { pictures.push(looks[k].image, looks[k].shadow); });
whenLoaded(pictures, function () {
  lines.forEach(function (l) { l.addTo(map); });
  marks.addTo(map);
});
function markersPlaced() { return marks.markersPlaced(); }
)JS";

} // namespace mappage
