// End-to-end client in JScript: members called by name against the stand-in
// workspace, the property get with an argument, an omitted optional argument,
// and a failure's fields as JScript sees them (e.number, e.description).
// Every failure is a FAIL line.
var E_NOINTERFACE = 0x80004002;

var svc = new ActiveXObject("TQCExplorerSvcs.TQCExplorerServices");
var ws = new ActiveXObject("TQStandIns.Workspace");
var failures = 0, checked = 0;

function check(what, condition, detail) {
    if (condition) { checked++; return; }
    failures++;
    WScript.Echo("FAIL " + what + ": " + detail);
}

function checkEqual(what, expected, actual) {
    check(what, expected === actual, "expected [" + expected + "] got [" + actual + "]");
}

function checkHas(what, text, part) {
    check(what, String(text).indexOf(part) >= 0, "[" + part + "] not in [" + text + "]");
}

function lastRequest() { return ws.RequestText(ws.RequestCount - 1); }
function lastMethod() { return ws.RequestMethod(ws.RequestCount - 1); }

// Runs `call`, then its checks on the result; a failing call is a FAIL.
function member(name, call, checks) {
    var result;
    try {
        result = call();
    } catch (e) {
        failures++;
        WScript.Echo("FAIL " + name + ": " + (e.number >>> 0).toString(16) + " " + e.description);
        return;
    }
    checks(result);
}

member("GetUnitSets", function () { return svc.GetUnitSets(ws); }, function (r) {
    checkEqual("GetUnitSets answer", '<UnitSets><UnitSet Name="SI"/><UnitSet Name="US"/></UnitSets>', r);
    checkEqual("GetUnitSets method", "GetUnitSets", lastMethod());
});

member("DoSubProjectsExist", function () { return svc.DoSubProjectsExist(ws); }, function (r) {
    checkEqual("DoSubProjectsExist as a property get", true, r);
});

member("GetAttributeProperties", function () {
    return svc.GetAttributeProperties(ws, 1002, "DesignTemperature", "Design", 0, "US");
}, function (r) {
    checkHas("GetAttributeProperties answer", r, 'Unit="degF" Value="248"');
    checkHas("GetAttributeProperties request, class view omitted", lastRequest(), 'ClassView=""/>');
});

member("GetAttributeProperties with a class view", function () {
    return svc.GetAttributeProperties(ws, 1002, "DesignTemperature", "Design", 0, "SI", "Process");
}, function (r) {
    checkHas("GetAttributeProperties class view text", lastRequest(), 'ClassView="Process"/>');
    checkHas("GetAttributeProperties class view echoed", r, 'ClassView="Process"');
});

member("GetFolderContents", function () { return svc.GetFolderContents(ws, 121, "", ""); }, function (r) {
    checkHas("GetFolderContents answer", r, '<Object OID="1003" Class="Compressor" Name="K-201"/>');
    checkEqual("GetFolderContents request with an empty data request",
        '<GetFolderContents FolderOID="121" Filter=""></GetFolderContents>', lastRequest());
});

member("CreateFolder", function () { return svc.CreateFolder("UnitFolder", "Train B", 120, ws); }, function (oid) {
    check("CreateFolder answers a number", typeof oid === "number" && oid > 0, oid);
    checkHas("CreateFolder filed the folder", ws.QueryProject("//Folder[@OID='120']/Folder[@OID='" + oid + "']"), "Train B");
});

member("QueryEnumerationOptionUsage", function () {
    return svc.QueryEnumerationOptionUsage(ws, "Service", "Feed");
}, function (r) {
    checkHas("QueryEnumerationOptionUsage answer", r, 'Count="3"');
});

try {
    svc.GetUnitSets(svc);
    check("GetUnitSets with no workspace fails", false, "no exception");
} catch (e) {
    checkEqual("failure e.number", E_NOINTERFACE, e.number >>> 0);
    checkHas("failure e.description", e.description, '<TQError Desc="');
    checkEqual("failure e.message is the description", e.description, e.message);
}

try {
    ws.CallService("TQDBExplorerSvcs.Main", "NoSuchMethod", "");
    check("unknown method fails", false, "no exception");
} catch (e) {
    checkEqual("unknown method e.number", 0x80040202, e.number >>> 0);
    checkHas("unknown method e.description", e.description, 'has no method "NoSuchMethod"');
}

WScript.Echo(checked + " checks passed, " + failures + " failed");
if (failures > 0) WScript.Quit(1);
WScript.Echo("END OK");
