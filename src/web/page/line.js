// The line's page: draws what /api/events tells, as the API gives it.
// Every value from a station goes in as text (textContent), never as markup.
"use strict";

const page = document.body.dataset.page;
const stationName = document.body.dataset.station || "";

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined && text !== null) made.textContent = String(text);
  return made;
}

function fixed(value, digits) {
  return value === null || value === undefined ? "—" : Number(value).toFixed(digits);
}

function clock(iso) {
  return iso ? iso.substring(11, 19) : "—";
}

function stationLink(name) {
  return "/station?name=" + encodeURIComponent(name);
}

function tile(s) {
  const attention = s.alarms.length > 0 ? "alarm" : !s.online ? "offline" : s.ng > 0 ? "ng" : "good";
  const box = element("a", "tile " + attention);
  box.href = stationLink(s.station);
  box.dataset.station = s.station;
  box.append(element("h2", "name", s.station));
  const state = s.online ? "online since " + clock(s.since) : "OFFLINE since " + clock(s.since);
  box.append(element("p", "state", state));
  const meter = s.online ? "meter " + (s.meter || "?") + (s.mode ? " · " + s.mode : "") +
    (s.recording ? " · recording" : "") : s.recording ? "was recording" : "";
  box.append(element("p", "meter", meter));
  const reading = s.reading ? (s.reading.value === null ? "over range" : fixed(s.reading.value, s.digits) + " mT") : "—";
  box.append(element("p", "reading", reading));
  box.append(element("p", "counts", "lot " + s.captures + " · today " + s.captures_today +
                     " · OK " + s.ok + " · NG " + s.ng));
  box.append(element("p", "figures", "yield " + fixed(s.yield, 1) + " % · Ppk " + fixed(s.ppk, 2) +
                     " · Cpk " + fixed(s.cpk, 2)));
  if (s.last_ng) {
    const n = s.last_ng;
    box.append(element("p", "last-ng", "last NG " + (n.part || "(no ID)") + " " +
                       (n.value === null ? "over range" : fixed(n.value, s.digits)) + " [" +
                       fixed(n.lower, s.digits) + " to " + fixed(n.upper, s.digits) + "] " + clock(n.time)));
  }
  for (const a of s.alarms) box.append(element("p", "alarm-text", "⚠ " + a.text));
  return box;
}

// The tiles drawn, by station: an event brings the changed ones and the order of them all.
const tiles = new Map();

function drawOverview(changed) {
  const main = document.getElementById("tiles");
  for (const s of changed.tiles) tiles.set(s.station, tile(s));
  for (const name of tiles.keys()) if (!changed.order.includes(name)) tiles.delete(name);
  const ordered = changed.order.filter((name) => tiles.has(name)).map((name) => tiles.get(name));
  if (ordered.length === 0) main.replaceChildren(element("p", "empty", "No station has spoken yet."));
  else main.replaceChildren(...ordered);
}

function table(columns, rows) {
  const made = element("table");
  const head = element("tr");
  for (const c of columns) head.append(element("th", "", c[0]));
  made.append(element("thead"));
  made.tHead.append(head);
  const body = element("tbody");
  for (const row of rows) {
    const line = element("tr");
    for (const c of columns) line.append(element("td", "", c[1](row)));
    body.append(line);
  }
  made.append(body);
  return made;
}

function section(title, content) {
  const part = element("section", "part");
  part.append(element("h3", "", title), content);
  return part;
}

const charts = {};

function chart(id, data, options) {
  const box = document.getElementById(id);
  if (!box || data.length === 0 || typeof Dygraph === "undefined") return;
  if (charts[id] && charts[id].maindiv_ === box) charts[id].updateOptions(Object.assign({file: data}, options));
  else charts[id] = new Dygraph(box, data, options);
}

function drawStation(s) {
  const main = document.getElementById("station");
  const digits = s.digits;
  const top = tile(s);
  top.removeAttribute("href");
  const parts = [top];
  if (s.readings.length > 0) {
    const r = element("div", "chart", "");
    r.id = "readings";
    parts.push(section("Readings of the last ten minutes", r));
  } else {
    parts.push(section("Readings of the last ten minutes", element("p", "", "No samples in the last ten minutes.")));
  }
  if (s.chart) {
    const c = element("div", "chart", "");
    c.id = "control";
    const broken = s.chart.points.filter((p) => p.rules !== 0);
    const text = s.group + (broken.length ? " · rules broken at " + broken.map((p) => "#" + p.n + " (" + p.rules_text + ")").join(", ") : "");
    parts.push(section("I-MR chart: " + text, c));
    const h = element("div", "histogram", "");
    h.id = "histogram";
    parts.push(section("Histogram", h));
  }
  parts.push(section("NG", table([["Time", (r) => clock(r.time)], ["Part", (r) => r.part], ["Value mT", (r) => r.value === null ? "over range" : fixed(r.value, digits)],
    ["Lower", (r) => fixed(r.lower, digits)], ["Upper", (r) => fixed(r.upper, digits)], ["Run", (r) => r.run]], s.ng_list)));
  parts.push(section("Runs", table([["Run", (r) => r.run], ["Captures", (r) => r.captures || 0], ["Files", (r) => r.files || 0]], s.runs)));
  parts.push(section("Data files", table([["Written", (r) => clock(r.time)], ["File", (r) => r.name], ["Samples", (r) => r.samples], ["Mode", (r) => r.mode]], s.files)));
  const limit = (v) => v === undefined ? "" : fixed(v, digits);
  const judged = (mode, kind, lower, upper) => kind === undefined ? "" : kind === "off" ? mode + " off" : mode + " " + kind + " " + limit(lower) + " to " + limit(upper);
  parts.push(section("Judgment changes", table([["Time", (r) => clock(r.time)], ["Operator", (r) => r.operator || ""],
    ["From", (r) => judged(r.old_mode, r.old_judgment, r.old_lower_mT, r.old_upper_mT)], ["To", (r) => judged(r.mode, r.judgment, r.lower_mT, r.upper_mT)]], s.judgments)));
  parts.push(section("Alarms", table([["Time", (r) => clock(r.time)], ["Alarm", (r) => r.text], ["", (r) => r.raised ? "raised" : "cleared"]], s.alarm_log)));
  main.replaceChildren(...parts);
  chart("readings", s.readings.map((r) => [new Date(r[0] * 1000), r[1]]), {labels: ["time", "mT"], connectSeparatedPoints: false});
  if (s.chart && s.chart.points.length > 0) {
    const c = s.chart, l = c.limits;
    const rows = c.points.map((p) => [p.n, p.value, c.ready ? c.upper_control : null, c.ready ? c.centre : null,
      c.ready ? c.lower_control : null, l ? l.upper : null, l ? l.lower : null]);
    const ruled = new Set(c.points.filter((p) => p.rules !== 0).map((p) => p.n));
    chart("control", rows, {
      labels: ["capture", "value", "UCL", "centre", "LCL", "upper limit", "lower limit"],
      colors: ["#1a1a1a", "#c0392b", "#7f8c8d", "#c0392b", "#2471a3", "#2471a3"],
      drawPoints: true, pointSize: 3,
      series: {UCL: {drawPoints: false, strokePattern: [6, 3]}, LCL: {drawPoints: false, strokePattern: [6, 3]},
        centre: {drawPoints: false}, "upper limit": {drawPoints: false}, "lower limit": {drawPoints: false}},
      drawPointCallback: (g, series, ctx, cx, cy, color, size, row) => {
        const broken = series === "value" && ruled.has(rows[row][0]);
        ctx.fillStyle = broken ? "#e00000" : color;
        ctx.beginPath();
        ctx.arc(cx, cy, broken ? size * 2 : size, 0, 2 * Math.PI);
        ctx.fill();
      },
    });
    const hist = s.histogram;
    chart("histogram", hist.counts.map((n, i) => [hist.start + i * hist.width, n]),
          {labels: ["mT", "captures"], stepPlot: true, fillGraph: true, includeZero: true});
  }
}

let drawn = 0;

// Each event carries what changed: a page asks for nothing while it is open, and one that opens or
// reconnects is told the whole state first.
function live() {
  const shown = document.getElementById("live");
  const events = new EventSource(page === "station" ? "/api/events?station=" + encodeURIComponent(stationName)
                                                   : "/api/events");
  events.addEventListener("hello", () => {
    shown.textContent = "live";
    shown.className = "live on";
  });
  events.addEventListener("changed", (e) => {
    const changed = JSON.parse(e.data);
    if (page === "station") drawStation(changed.station);
    else drawOverview(changed);
    document.body.dataset.drawn = String(++drawn);
  });
  events.onerror = () => {
    shown.textContent = "reconnecting…";
    shown.className = "live off";
  };
}

if (page === "overview" || page === "station") live();
