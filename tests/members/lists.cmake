# The files that call the members by hand, each with what it leaves out on
# purpose and why (read by check-lists.cmake, which describes the forms).
# A member added to the type library must be called by the sweeps or belong
# to a group they leave out; the files that show a few members state those
# and are not concerned by new ones. The check names every file where
# neither is done.
#
# tq_member_group(<group> BECAUSE <why> [MEMBERS <member>...] [DECLARED <regex>])
# tq_member_list(<file from the source root>... CALLS <regex before the name>
#                [EXCEPT <member or group>...] [COVERS <member or group>...]
#                [SHOWS <member>...] [BECAUSE <why>])

# Every member with a parameter a script host cannot pass or receive: the
# type library's declarations decide, so a new member of that kind is in
# the group by itself.
tq_member_group(script_cannot_call
    DECLARED "^SAFEARRAY\\((long|int|BSTR)\\)\\*$"
    BECAUSE "a script host cannot pass SAFEARRAY(long)* or SAFEARRAY(BSTR)* nor receive [out] arrays; the C++ end-to-end client calls them")

# Members none of the reference explorer's views or commands needs.
tq_member_group(explorer_needs_none
    MEMBERS GetAttributeProperties SetAttributeProperties SetObjectProperties ChangeAttributeClass GetFilters
            DoSubProjectsExist CreateDatasheets GetPreRetrieveData ListDatasheetTemplates ListDatasheetsByTemplate
    BECAUSE "no view or command of the explorer needs them (the two members without effect among them)")

# The VBScript sweep: every member a script can call, with its request.
tq_member_list(tests/e2e/members.vbs CALLS "svc\\." EXCEPT script_cannot_call)

# The C++ end-to-end client through both registered DLLs: what no script can call.
tq_member_list(tests/standins/e2e_client_test.cpp tests/standins/interactive_e2e_test.cpp CALLS "services->"
    COVERS script_cannot_call)

# The reference explorer: every member one of its views or commands uses.
tq_member_list(kit/samples/explorer/services.cpp CALLS "s->(get_|put_|putref_)?" EXCEPT explorer_needs_none)

# JScript's own ways of calling; the VBScript sweep covers the rest.
tq_member_list(tests/e2e/members.js CALLS "svc\\."
    SHOWS CreateFolder DoSubProjectsExist GetAttributeProperties GetFolderContents GetUnitSets QueryEnumerationOptionUsage
    BECAUSE "it shows what differs in JScript (a property get with an argument, an omitted optional argument, a failure's fields); tests/e2e/members.vbs calls every member a script can")

# The first script client: both ProgIDs, the member without effect, one failure.
tq_member_list(tests/scripts/foundation.vbs CALLS "svc\\." SHOWS GetUnitSets SetObjectProperties
    BECAUSE "it checks creation by both ProgIDs and what a failure leaves in Err; the sweeps call the members")

# Which width's DLL answered: two answers and one failure.
tq_member_list(tests/widths/probe.vbs CALLS "svc\\." SHOWS GetSubFolders GetUnitSets
    BECAUSE "it tells the two widths apart; the sweeps call the members")

# The kit's sample sessions: a few calls and one failure each.
foreach(sample kit/samples/session.vbs kit/samples/session.js)
    tq_member_list(${sample} CALLS "svc\\." SHOWS GetFolderContents GetObjectAttributes GetSubFolders GetUnitSets
        BECAUSE "a sample session shows a client a few calls; the reference describes every member")
endforeach()
tq_member_list(kit/samples/client.cpp CALLS "svc->(get_|put_|putref_)?"
    SHOWS CreateDatasheets CreateDatasheetsByObject GetFolderContents GetObjectAttributes GetSubFolders GetUnitSets
    BECAUSE "the C++ sample shows a few calls and the SAFEARRAYs a script cannot pass; the reference describes every member")

# The demo: an explorer session from unit sets to datasheets.
tq_member_list(demo/explorer-session.vbs CALLS "svc\\."
    SHOWS AddFolderContent AddOpenEnumerationOption CreateFolder GetFolderContents GetObjectAttributes GetPipeContents
          GetSubFolders GetUnitSets ListObjectDatasheets QueryEnumerationOptionUsage
    BECAUSE "the demo walks one session a person can follow; the sweeps call the members")
