# The files that call the members by hand, each with the members it leaves
# out on purpose and why (read by check-lists.cmake). A member added to the
# type library must be called by each of them or be added to its exceptions
# here; the check names every file where neither is done.
#
# tq_member_list(<file from the source root> CALLS <regex before the name>
#                EXCEPT <members...> BECAUSE <why>)

# The VBScript sweep: every member a script can call, with its request.
tq_member_list(tests/e2e/members.vbs CALLS "svc\\."
    EXCEPT CreateDatasheets ListDatasheetsByTemplate CreateDatasheetsByObject DatasheetCreateByType
    BECAUSE "a script host cannot pass SAFEARRAY(long)* or SAFEARRAY(BSTR)* nor receive [out] arrays; test_standins calls them from C++")

# JScript's own ways of calling; the VBScript sweep covers the rest.
tq_member_list(tests/e2e/members.js CALLS "svc\\."
    EXCEPT GetObjectAttributes SetObjectAttributes GetSubFolders PasteFolderContents SetAttributeProperties
           GetObjectProperties SetObjectProperties GetUnitOptions SetAttributeToUnits AddFolderContent
           RemoveFolderContent AssertAttribute RemoveAttribute ChangeAttributeClass GetFilters DeleteFolder
           GetOpenEnumerations AddOpenEnumerationOption ModifyOpenEnumerationOption GetFolderInfoForPbs
           CreatePbsV2Container LocateGraphicObject GetPipeContents CanDeleteFolder GetDocumentFolderContentDeep
           ListObjectDatasheets CreateDatasheets GetUnreleasedData GetUnretrievedData GetPreRetrieveData
           ListDatasheetTemplates ListDatasheetsByTemplate CreateDatasheetsByObject DatasheetCreateByType
           GetModifyViewAttrPriviledge GetObjectHierarchy GetDocumentHierarchy GetUnfiledObjects
    BECAUSE "it shows what differs in JScript (a property get with an argument, an omitted optional argument, a failure's fields); tests/e2e/members.vbs calls every member a script can")

# The first script client: both ProgIDs, the member without effect, one failure.
tq_member_list(tests/scripts/foundation.vbs CALLS "svc\\."
    EXCEPT GetObjectAttributes SetObjectAttributes GetSubFolders GetFolderContents CreateFolder
           PasteFolderContents GetAttributeProperties SetAttributeProperties GetObjectProperties GetUnitOptions
           SetAttributeToUnits AddFolderContent RemoveFolderContent AssertAttribute RemoveAttribute
           ChangeAttributeClass GetFilters DeleteFolder GetOpenEnumerations AddOpenEnumerationOption
           ModifyOpenEnumerationOption QueryEnumerationOptionUsage GetFolderInfoForPbs CreatePbsV2Container
           LocateGraphicObject DoSubProjectsExist GetPipeContents CanDeleteFolder GetDocumentFolderContentDeep
           ListObjectDatasheets CreateDatasheets GetUnreleasedData GetUnretrievedData GetPreRetrieveData
           ListDatasheetTemplates ListDatasheetsByTemplate CreateDatasheetsByObject DatasheetCreateByType
           GetModifyViewAttrPriviledge GetObjectHierarchy GetDocumentHierarchy GetUnfiledObjects
    BECAUSE "it checks creation by both ProgIDs and what a failure leaves in Err; the sweeps call the members")

# Which width's DLL answered: two answers and one failure.
tq_member_list(tests/widths/probe.vbs CALLS "svc\\."
    EXCEPT GetObjectAttributes SetObjectAttributes GetFolderContents CreateFolder PasteFolderContents
           GetAttributeProperties SetAttributeProperties GetObjectProperties SetObjectProperties GetUnitOptions
           SetAttributeToUnits AddFolderContent RemoveFolderContent AssertAttribute RemoveAttribute
           ChangeAttributeClass GetFilters DeleteFolder GetOpenEnumerations AddOpenEnumerationOption
           ModifyOpenEnumerationOption QueryEnumerationOptionUsage GetFolderInfoForPbs CreatePbsV2Container
           LocateGraphicObject DoSubProjectsExist GetPipeContents CanDeleteFolder GetDocumentFolderContentDeep
           ListObjectDatasheets CreateDatasheets GetUnreleasedData GetUnretrievedData GetPreRetrieveData
           ListDatasheetTemplates ListDatasheetsByTemplate CreateDatasheetsByObject DatasheetCreateByType
           GetModifyViewAttrPriviledge GetObjectHierarchy GetDocumentHierarchy GetUnfiledObjects
    BECAUSE "it tells the two widths apart; the sweeps call the members")

# The kit's sample sessions: a few calls and one failure each.
foreach(sample kit/samples/session.vbs kit/samples/session.js)
    tq_member_list(${sample} CALLS "svc\\."
        EXCEPT SetObjectAttributes CreateFolder PasteFolderContents GetAttributeProperties SetAttributeProperties
               GetObjectProperties SetObjectProperties GetUnitOptions SetAttributeToUnits AddFolderContent
               RemoveFolderContent AssertAttribute RemoveAttribute ChangeAttributeClass GetFilters DeleteFolder
               GetOpenEnumerations AddOpenEnumerationOption ModifyOpenEnumerationOption
               QueryEnumerationOptionUsage GetFolderInfoForPbs CreatePbsV2Container LocateGraphicObject
               DoSubProjectsExist GetPipeContents CanDeleteFolder GetDocumentFolderContentDeep ListObjectDatasheets
               CreateDatasheets GetUnreleasedData GetUnretrievedData GetPreRetrieveData ListDatasheetTemplates
               ListDatasheetsByTemplate CreateDatasheetsByObject DatasheetCreateByType GetModifyViewAttrPriviledge
               GetObjectHierarchy GetDocumentHierarchy GetUnfiledObjects
        BECAUSE "a sample session shows a client a few calls; the reference describes every member")
endforeach()
tq_member_list(kit/samples/client.cpp CALLS "svc->(get_|put_|putref_)?"
    EXCEPT SetObjectAttributes CreateFolder PasteFolderContents GetAttributeProperties SetAttributeProperties
           GetObjectProperties SetObjectProperties GetUnitOptions SetAttributeToUnits AddFolderContent
           RemoveFolderContent AssertAttribute RemoveAttribute ChangeAttributeClass GetFilters DeleteFolder
           GetOpenEnumerations AddOpenEnumerationOption ModifyOpenEnumerationOption QueryEnumerationOptionUsage
           GetFolderInfoForPbs CreatePbsV2Container LocateGraphicObject DoSubProjectsExist GetPipeContents
           CanDeleteFolder GetDocumentFolderContentDeep ListObjectDatasheets GetUnreleasedData GetUnretrievedData
           GetPreRetrieveData ListDatasheetTemplates ListDatasheetsByTemplate DatasheetCreateByType
           GetModifyViewAttrPriviledge GetObjectHierarchy GetDocumentHierarchy GetUnfiledObjects
    BECAUSE "the C++ sample shows a few calls and the SAFEARRAYs a script cannot pass; the reference describes every member")

# The demo: an explorer session from unit sets to datasheets.
tq_member_list(demo/explorer-session.vbs CALLS "svc\\."
    EXCEPT SetObjectAttributes PasteFolderContents GetAttributeProperties SetAttributeProperties GetObjectProperties
           SetObjectProperties GetUnitOptions SetAttributeToUnits RemoveFolderContent AssertAttribute
           RemoveAttribute ChangeAttributeClass GetFilters DeleteFolder GetOpenEnumerations
           ModifyOpenEnumerationOption GetFolderInfoForPbs CreatePbsV2Container LocateGraphicObject
           DoSubProjectsExist CanDeleteFolder GetDocumentFolderContentDeep CreateDatasheets GetUnreleasedData
           GetUnretrievedData GetPreRetrieveData ListDatasheetTemplates ListDatasheetsByTemplate
           CreateDatasheetsByObject DatasheetCreateByType GetModifyViewAttrPriviledge GetObjectHierarchy
           GetDocumentHierarchy GetUnfiledObjects
    BECAUSE "the demo walks one session a person can follow; the sweeps call the members")

# The reference explorer: every member one of its views or commands uses.
tq_member_list(kit/samples/explorer/services.cpp CALLS "s->(get_|put_|putref_)?"
    EXCEPT GetAttributeProperties SetAttributeProperties SetObjectProperties ChangeAttributeClass GetFilters
           DoSubProjectsExist CreateDatasheets GetPreRetrieveData ListDatasheetTemplates ListDatasheetsByTemplate
    BECAUSE "no view or command of the explorer needs them (the two members without effect among them)")
