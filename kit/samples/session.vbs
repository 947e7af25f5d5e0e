' session.vbs: a VBScript client of TQCExplorerSvcs.dll.
'
' Creates the service object and the stand-in workspace by ProgID, calls a
' few members by name, and shows one failure the way a script sees it
' (Err.Number, Err.Source, Err.Description). It prints the pointer width of
' its script host first: a 32-bit host uses the x86 registrations, a 64-bit
' host the x64 ones. Register the library and the stand-ins first (see
' README.md), then, from this folder:
'
'   cscript //nologo session.vbs
'
' cscript ends with exit code 0 when a script dies of an error, so the last
' line "SAMPLE END" is what says that everything went as expected; otherwise
' the script ends with exit code 1.
Option Explicit

' The stand-in data service's "not found" code (0x80040204), as VBScript
' numbers it.
Const TQSI_E_NOTFOUND = &H80040204

Dim svc, ws, problems
problems = 0

' Notes an answer that is not what the sample project gives.
Sub Expect(condition, what)
    If Not condition Then
        problems = problems + 1
        WScript.Echo "UNEXPECTED: " & what
    End If
End Sub

' Judges the member call just made under On Error Resume Next: True when it
' succeeded, otherwise prints the error and counts a problem.
Function Succeeded(member)
    Succeeded = (Err.Number = 0)
    If Not Succeeded Then
        problems = problems + 1
        WScript.Echo member & " failed: " & Err.Number & " (0x" & Hex(Err.Number) & ") " & Err.Source
        WScript.Echo Err.Description
    End If
    Err.Clear
End Function

' The members answer XML text: small, regular elements with attributes in
' double quotes, so a regular expression picks them out. On Windows the
' usual way is an XML document object, CreateObject("Msxml2.DOMDocument.6.0")
' with LoadXml and SelectNodes (MSXML 6 is part of Windows; session.js
' shows it); under Wine 8 VBScript's CreateObject cannot create it
' (Err.Number 429), which is why this sample does without.
Function AttributeValues(xml, element, attribute)
    Dim expression, found, match, values
    Set expression = New RegExp
    expression.Pattern = "<" & element & "\b[^>]*?\s" & attribute & "=""([^""]*)"""
    expression.Global = True
    Set found = expression.Execute(xml)
    values = ""
    For Each match In found
        If values <> "" Then values = values & ", "
        values = values & match.SubMatches(0)
    Next
    AttributeValues = values
End Function

' The width of this script host, from its process environment.
Dim architecture
architecture = CreateObject("WScript.Shell").Environment("Process")("PROCESSOR_ARCHITECTURE")
If architecture = "x86" Then
    WScript.Echo "pointer width: 32 bits (PROCESSOR_ARCHITECTURE " & architecture & ")"
Else
    WScript.Echo "pointer width: 64 bits (PROCESSOR_ARCHITECTURE " & architecture & ")"
End If

' Creating the objects: a failure here means a library is not registered.
On Error Resume Next
Set svc = CreateObject("TQCExplorerSvcs.TQCExplorerServices")
If Not Succeeded("CreateObject(""TQCExplorerSvcs.TQCExplorerServices"")") Then WScript.Quit 1
Set ws = CreateObject("TQStandIns.Workspace")
If Not Succeeded("CreateObject(""TQStandIns.Workspace"")") Then WScript.Quit 1
On Error GoTo 0
WScript.Echo "Stand-in workspace on " & ws.ProjectFile

Dim xml

WScript.Echo ""
WScript.Echo "GetUnitSets"
On Error Resume Next
xml = svc.GetUnitSets(ws)
If Succeeded("GetUnitSets") Then
    WScript.Echo "   " & xml
    WScript.Echo "   unit sets: " & AttributeValues(xml, "UnitSet", "Name")
    Expect AttributeValues(xml, "UnitSet", "Name") = "SI, US", "the unit sets are SI and US"
End If
On Error GoTo 0

WScript.Echo ""
WScript.Echo "GetSubFolders of folder 0 (the top of the tree), one level"
On Error Resume Next
xml = svc.GetSubFolders(ws, 0, 1)
If Succeeded("GetSubFolders") Then
    WScript.Echo "   " & xml
    Expect AttributeValues(xml, "Folder", "OID") = "100", "the top folder is folder 100"
End If
On Error GoTo 0

WScript.Echo ""
WScript.Echo "GetFolderContents of folder 110, with each object's Description"
On Error Resume Next
xml = svc.GetFolderContents(ws, 110, "<DataRequest><Attribute Name=""Description""/></DataRequest>", "")
If Succeeded("GetFolderContents") Then
    WScript.Echo "   " & xml
    WScript.Echo "   objects: " & AttributeValues(xml, "Object", "Name")
    Expect InStr(xml, "Name=""P-101A""") > 0, "folder 110 holds P-101A"
End If
On Error GoTo 0

WScript.Echo ""
WScript.Echo "GetObjectAttributes of object 1001 in the cases 1 and 2, unit set US"
' The case identifiers go in as a script array. Pass Array(...) itself or
' an array variable in parentheses, (ids): a bare array variable goes by
' reference, which Wine's script host turns down with Err.Number 13 (Type
' mismatch) for this parameter.
On Error Resume Next
xml = svc.GetObjectAttributes(1001, "", True, False, False, False, False, "US", "", ws, "", Array(1, 2), "")
If Succeeded("GetObjectAttributes") Then
    WScript.Echo "   " & xml
    WScript.Echo "   attributes: " & AttributeValues(xml, "Attribute", "Name")
    Expect InStr(xml, "CaseId=""2""") > 0, "values for case 2"
End If
On Error GoTo 0

' A failure as a client sees it: the data service knows no folder 999.
' Err.Description holds one TQError element per line, outermost first.
WScript.Echo ""
WScript.Echo "A failure: GetSubFolders of folder 999, which does not exist"
Dim number, source, description, line
On Error Resume Next
xml = svc.GetSubFolders(ws, 999, 1)
number = Err.Number : source = Err.Source : description = Err.Description
Err.Clear
On Error GoTo 0
WScript.Echo "   Err.Number      = " & number & " (0x" & Hex(number) & ")"
WScript.Echo "   Err.Source      = " & source
WScript.Echo "   Err.Description ="
For Each line In Split(description, vbCrLf)
    WScript.Echo "      " & line
Next
Expect number = TQSI_E_NOTFOUND, "Err.Number is 0x80040204"
Expect source = "TQCExplorerServices::GetSubFolders", "Err.Source names GetSubFolders"
Expect InStr(description, "There is no folder 999") > 0, "Err.Description gives the service's reason"

WScript.Echo ""
WScript.Echo "What the library sent (the stand-in workspace's request log):"
WScript.Echo ws.RequestLog

If problems > 0 Then
    WScript.Echo problems & " unexpected results"
    WScript.Quit 1
End If
WScript.Echo "SAMPLE END"
