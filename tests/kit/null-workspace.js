// What a JScript client sees when it passes null (or nothing usable) as the
// workspace: one block per call in the failure probe's form, for the kit's
// text check, then the end marker.
var svc = new ActiveXObject("TQCExplorerSvcs.TQCExplorerServices");

function hex(number) {
    return "0x" + ("00000000" + (number >>> 0).toString(16).toUpperCase()).slice(-8);
}

function block(title, call) {
    var text;
    try {
        call();
        text = "no failure";
    } catch (e) {
        text = "HRESULT " + hex(e.number) + ", e.description \"" + e.description + "\"";
    }
    WScript.Echo("\n" + title + "\n" + text);
}

block("JScript: svc.GetUnitSets(null)", function () { svc.GetUnitSets(null); });
block("JScript: svc.GetSubFolders(null, 0, 1)", function () { svc.GetSubFolders(null, 0, 1); });
WScript.Echo("\nSCRIPT END");
