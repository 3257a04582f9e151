/*
 * Builds the HTML of the line's pages as strings. Each public function makes a body and passes it
 * to page, which wraps it in the shared head, navigation and scripts. The overview and station
 * pages are near-empty shells marked with data attributes, while the find and export pages carry
 * their content from the server. Text from outside is escaped where it is put into the markup,
 * since page inserts the body as it is.
 */
#include "web/line_pages.h"

#include <cstdio>

#include "line/message_values.h"
#include "line/page_text.h"

namespace vx {
namespace {

// Only title is escaped here; body and attributes must arrive as finished markup. The attributes
// follow "<body" directly, so they need a leading space. Deferred scripts run in document order
// once the page is parsed, so dygraph is there before line.js and both find the elements in place.
std::string page(const std::string& title, const std::string& body, const std::string& attributes = "") {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" + html_text(title) + "</title>"
           "<link rel=\"stylesheet\" href=\"/static/dygraph.min.css\"><link rel=\"stylesheet\" href=\"/static/line.css\">"
           "<script src=\"/static/dygraph.min.js\" defer></script><script src=\"/static/line.js\" defer></script>"
           "</head><body" + attributes + "><header><h1><a href=\"/\">The line at a glance</a></h1><nav>"
           "<form action=\"/find\" method=\"get\"><label>Find a part <input name=\"part\" id=\"find-part\"></label></form>"
           "<a href=\"/export\">Export</a><span id=\"live\" class=\"live\">connecting…</span></nav></header>\n" +
           body + "\n</body></html>\n";
}

std::string cell(const std::string& text) { return "<td>" + html_text(text) + "</td>"; }

// A missing number gives an empty cell, which keeps it apart from a real 0.000. Others get three
// decimals: 0.8421 shows as 0.842.
std::string number_cell(const std::optional<double>& value) {
    if (!value) return "<td></td>";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", *value);
    return "<td class=\"number\">" + std::string(text) + "</td>";
}

}  // namespace

std::string overview_page() {
    return page("The line at a glance", "<main id=\"tiles\" class=\"tiles\" aria-live=\"polite\"></main>",
                " data-page=\"overview\"");
}

std::string station_page(const std::string& station) {
    // The station's name appears in three places: page escapes it for the title, html_text for the
    // heading and html_attribute for data-station, where a quote would otherwise end the
    // attribute.
    return page(station + " — the line at a glance",
                "<main id=\"station\" class=\"station\"><h2>" + html_text(station) + "</h2></main>",
                " data-page=\"station\" data-station=\"" + html_attribute(station) + "\"");
}

std::string find_page(const std::string& part, const std::vector<StationMessage>& captures, const std::string& problem) {
    std::string body = "<main class=\"find\"><h2>Part " + html_text(part) + "</h2>";
    // A problem takes precedence over the captures, so a failed search is not shown as a part that
    // no station has captured.
    if (!problem.empty()) {
        body += "<p class=\"problem\">" + html_text(problem) + "</p>";
    } else if (captures.empty()) {
        body += "<p>No station has captured this part.</p>";
    } else {
        body += "<table><thead><tr><th>Time</th><th>Station</th><th>Run</th><th>Part</th><th>Value mT</th>"
                "<th>Mode</th><th>Lower</th><th>Upper</th><th>Verdict</th></tr></thead><tbody>";
        for (const StationMessage& c : captures) {
            const std::string station = text_of(c, "station");
            // The station's cell holds a link and so cannot go through cell(), which would escape
            // the tags. The name is encoded for the URL first and then for the attribute around
            // it; the visible name is escaped as text only.
            body += "<tr>" + cell(text_of(c, "time")) + "<td><a href=\"/station?name=" +
                    html_attribute(url_part(station)) + "\">" + html_text(station) + "</a></td>" +
                    cell(text_of(c, "run")) + cell(text_of(c, "part")) + number_cell(number_of(c, "value_mT")) +
                    cell(text_of(c, "mode")) + number_cell(number_of(c, "lower_mT")) +
                    number_cell(number_of(c, "upper_mT")) + cell(text_of(c, "verdict")) + "</tr>";
        }
        body += "</tbody></table>";
    }
    return page("Part " + part, body + "</main>", " data-page=\"find\"");
}

std::string export_page(const std::vector<std::string>& stations, const std::string& today) {
    // The empty value stands for no station filter, the meaning an empty station has in
    // CaptureFilter.
    std::string options = "<option value=\"\">every station</option>";
    for (const std::string& s : stations)
        options += "<option value=\"" + html_attribute(s) + "\">" + html_text(s) + "</option>";
    // The field names station, from and to match the members of CaptureFilter. Both dates start as
    // today, so an untouched form asks for one day. The second button's formaction replaces the
    // form's action, sending the same fields to the workbook instead of the CSV.
    const std::string body =
        "<main class=\"export\"><h2>Export the captures</h2><form method=\"get\" action=\"/export.csv\">"
        "<label>Station <select name=\"station\">" + options + "</select></label>"
        "<label>From <input type=\"date\" name=\"from\" value=\"" + html_attribute(today) + "\"></label>"
        "<label>To <input type=\"date\" name=\"to\" value=\"" + html_attribute(today) + "\"></label>"
        "<button type=\"submit\">CSV</button>"
        "<button type=\"submit\" formaction=\"/export.xlsx\">XLSX workbook</button></form></main>";
    return page("Export", body, " data-page=\"export\"");
}

}  // namespace vx
